// POSIX twin: tools/capture/process_posix.cpp.
// ffmpeg as a child process on Windows: CreateProcessW with each argument quoted as the C
// runtime parses a command line, the frame pipe's read end and the log as its standard input and
// error (inherited, nothing else is), its end polled so that an interrupt ends the wait.
#include "tools/capture/process.h"

#include "tools/capture/interrupt.h"
#include "tools/capture/video.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>

#include <cstdlib>
#include <map>
#include <string>

namespace capture {
namespace {

// The processes started and not yet waited for, by id.
std::map<pid_t, HANDLE> running;

// The first call measures, the second fills. The length is passed explicitly, so no terminator is
// counted, and empty text gives an empty string.
std::wstring wide(const std::string& text) {
    const int count = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0);
    std::wstring out(std::size_t(count > 0 ? count : 0), L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), count);
    return out;
}

// One argument as CommandLineToArgvW and the C runtime read it back.
void appendQuoted(std::wstring& line, const std::wstring& argument) {
    if (!line.empty()) line += L' ';
    // An empty argument must go on to the quoted form, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them. Before a quote each is doubled and
        // one more escapes the quote itself, so one backslash and a quote become 1 * 2 + 1 = 3
        // backslashes and the quote. Before other characters the run is written as it was.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    // Backslashes at the end stand before the closing quote, so they are doubled as well; a single
    // one would escape that quote and run this argument into the next.
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

std::string lastErrorText() {
    wchar_t* text = nullptr;
    // The code is read before any further call can replace it.
    const DWORD error = GetLastError();
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = "error " + std::to_string(error);
    if (text) {
        // With length -1 the count includes the terminator, so the string is made one shorter and
        // the second call's terminator lands on the string's own.
        const int count = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
        std::string message(std::size_t(count > 1 ? count - 1 : 0), '\0');
        if (count > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, message.data(), count, nullptr, nullptr);
        LocalFree(text);
        // System messages usually end in a full stop and a line break, which would split the
        // caller's one-line note.
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
            message.pop_back();
        if (!message.empty()) out = message;
    }
    return out;
}

// An inheritable copy of a descriptor's handle for the child, or null.
HANDLE inheritable(int descriptor) {
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    HANDLE copy = nullptr;
    // TRUE makes the copy inheritable while the original stays as it was. The caller owns the copy
    // and closes it.
    if (!DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return nullptr;
    return copy;
}

// The ffmpeg that PATH finds, with the name Windows gives programs.
std::wstring ffmpegPath() {
    wchar_t found[MAX_PATH];
    const DWORD n = SearchPathW(nullptr, L"ffmpeg", L".exe", MAX_PATH, found, nullptr);
    // When the buffer is too small SearchPathW returns the size it needs, so a result of MAX_PATH
    // or more counts as not found.
    return n > 0 && n < MAX_PATH ? std::wstring(found, n) : std::wstring();
}

} // namespace

bool ffmpegInstalled() { return !ffmpegPath().empty(); }

bool openFramePipe(int& readEnd, int& writeEnd, std::string& problem) {
    int ends[2];
    // Binary mode keeps pixel bytes that look like line ends from being translated. _O_NOINHERIT
    // keeps both ends from children; spawnFfmpeg passes on an inheritable copy of the one it is
    // given.
    if (_pipe(ends, 1 << 20, _O_BINARY | _O_NOINHERIT) != 0) {
        problem = "no pipe for the frames";
        return false;
    }
    readEnd = ends[0];
    writeEnd = ends[1];
    return true;
}

pid_t spawnFfmpeg(const std::vector<std::string>& arguments, int input, std::FILE* log, std::string& problem) {
    const std::wstring program = ffmpegPath();
    if (program.empty()) {
        problem = "ffmpeg is not on PATH";
        return -1;
    }
    std::wstring line;
    // The program's path goes to CreateProcessW separately, so this first word only serves as the
    // child's argv[0].
    appendQuoted(line, L"ffmpeg");
    for (const std::string& each : arguments) appendQuoted(line, wide(each));

    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE standardInput = input >= 0 ? inheritable(input)
                                      : CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                                    OPEN_EXISTING, 0, nullptr);
    HANDLE standardError = log ? inheritable(_fileno(log)) : nullptr;
    HANDLE standardOutput = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetStdHandle(STD_OUTPUT_HANDLE), GetCurrentProcess(), &standardOutput, 0,
                    TRUE, DUPLICATE_SAME_ACCESS);

    // Only these three handles reach the child.
    HANDLE handles[3];
    DWORD count = 0;
    for (HANDLE each : {standardInput, standardOutput, standardError})
        if (each && each != INVALID_HANDLE_VALUE) handles[count++] = each;
    SIZE_T size = 0;
    // This call is expected to fail: it only reports how many bytes the list needs.
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::string attributeBytes(size, '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.data());
    const bool listed = InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
                        UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles,
                                                  count * sizeof(HANDLE), nullptr, nullptr);

    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = standardInput;
    startup.StartupInfo.hStdOutput = standardOutput;
    // Without a log, ffmpeg's errors go where the capture's standard output goes.
    startup.StartupInfo.hStdError = standardError ? standardError : standardOutput;
    if (listed) startup.lpAttributeList = attributes;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                        listed ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                                        &startup.StartupInfo, &process);
    // The reason is fetched before the cleanup below, whose calls could change the last error.
    if (!started) problem = lastErrorText();
    if (listed) DeleteProcThreadAttributeList(attributes);
    // The child has its own copies by now. Keeping the pipe's read end open here would stop the
    // writer from ever seeing that ffmpeg had gone.
    for (DWORD i = 0; i < count; ++i) CloseHandle(handles[i]);
    if (!started) return -1;
    CloseHandle(process.hThread);
    const pid_t id = pid_t(process.dwProcessId);
    // The handle stays open in this map until waitFor or endProcess closes it, and while it is
    // open Windows does not give the id to another process.
    running[id] = process.hProcess;
    return id;
}

// An id that is not in the map, such as one already waited for, is reported as interrupted with no
// status text.
ProcessEnd waitFor(pid_t process) {
    const auto found = running.find(process);
    ProcessEnd end;
    if (found == running.end()) {
        end.interrupted = true;
        return end;
    }
    for (;;) {
        // The 5 ms timeout paces the loop, so an interrupt is noticed within about that time.
        if (WaitForSingleObject(found->second, 5) == WAIT_OBJECT_0) {
            DWORD code = 1;
            GetExitCodeProcess(found->second, &code);
            CloseHandle(found->second);
            running.erase(found);
            end.succeeded = code == 0;
            end.how = "exit status " + std::to_string(code);
            return end;
        }
        if (interruptSignal()) {
            // endProcess closes the handle and erases the map entry, so `found` must not be used
            // after it.
            endProcess(process);
            end.interrupted = true;
            return end;
        }
    }
}

void endProcess(pid_t process) {
    const auto found = running.find(process);
    if (found == running.end()) return;
    // TerminateProcess only requests the end. The wait after it makes sure that the process is
    // really gone before the caller goes on to its files.
    TerminateProcess(found->second, 1);
    WaitForSingleObject(found->second, INFINITE);
    CloseHandle(found->second);
    running.erase(found);
}

} // namespace capture
