// POSIX twin: platform/posix/host_files_posix.cpp.
// The host's file operations over Windows files. Names are UTF-8 on the file layer's side and
// wide on the system's. Only regular files open: a folder, a device (NUL, CON, COM1) or a pipe is
// refused. A replacement is a new private file beside its name that nothing else may open while
// it is written; once complete and flushed it is closed and moved over whatever holds the name
// then, in one step that reaches the disk before it returns (MoveFileExW, write-through). Windows
// has no file without a name, so the private one is there from the start and removed when the
// save fails.
#include "platform/host_files.h"

#include "platform/common/file_seams.h"

#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <span>

namespace platform {
namespace {

struct HostError {
    DWORD error;
    FileFault fault;
};

constexpr HostError Errors[] = {
    {ERROR_FILE_NOT_FOUND, FileFault::Missing},         {ERROR_PATH_NOT_FOUND, FileFault::Missing},
    {ERROR_ACCESS_DENIED, FileFault::Denied},           {ERROR_SHARING_VIOLATION, FileFault::Denied},
    {ERROR_LOCK_VIOLATION, FileFault::Denied},          {ERROR_WRITE_PROTECT, FileFault::Denied},
    {ERROR_TOO_MANY_OPEN_FILES, FileFault::TooManyOpen}, {ERROR_DISK_FULL, FileFault::NoRoom},
    {ERROR_HANDLE_DISK_FULL, FileFault::NoRoom},        {ERROR_FILE_TOO_LARGE, FileFault::NoRoom},
    {ERROR_FILENAME_EXCED_RANGE, FileFault::BadName},   {ERROR_INVALID_NAME, FileFault::BadName},
    {ERROR_BAD_PATHNAME, FileFault::BadName},           {ERROR_NOT_ENOUGH_MEMORY, FileFault::NoMemory},
    {ERROR_OUTOFMEMORY, FileFault::NoMemory},           {ERROR_IO_DEVICE, FileFault::DeviceError},
};

// The POSIX errors the tests make a write fail with (file_seams.h), as the system numbers them.
struct PosixError {
    int error;
    DWORD windowsError;
};
constexpr PosixError PosixErrors[] = {
    {ENOSPC, ERROR_DISK_FULL}, {EFBIG, ERROR_FILE_TOO_LARGE}, {EIO, ERROR_IO_DEVICE}, {EACCES, ERROR_ACCESS_DENIED},
};

FileFault faultFor(DWORD error) {
    for (const HostError& each : std::span(Errors))
        if (each.error == error) return each.fault;
    return FileFault::Other;
}

HANDLE handleOf(const HostFile& file) { return reinterpret_cast<HANDLE>(file.handle); }

std::intptr_t handleValue(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

std::wstring wide(const std::string& name) {
    const int count = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(std::max(count, 0)), L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, name.c_str(), static_cast<int>(name.size()), out.data(), count);
    return out;
}

std::string narrow(const wchar_t* name) {
    const int count = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 1) return {};
    std::string out(static_cast<std::size_t>(count - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, out.data(), count, nullptr, nullptr);
    return out;
}

// A regular file on a disk: not a folder, a device or a pipe. Its attributes go to `attributes`.
bool regularFile(HANDLE handle, DWORD* attributes = nullptr) {
    if (GetFileType(handle) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (attributes) *attributes = info.dwFileAttributes;
    return true;
}

bool isFolder(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder part of a name, with its separator ("" for the current folder).
std::wstring folderOf(const std::wstring& name) {
    const std::size_t at = name.find_last_of(L"/\\");
    return at == std::wstring::npos ? std::wstring() : name.substr(0, at + 1);
}

// The folder a name is in has been removed (the current one too, which a folder shared with Linux
// allows).
bool folderGone(const std::wstring& name) {
    const std::wstring folder = folderOf(name);
    if (GetFileAttributesW(folder.empty() ? L"." : folder.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// The last failure of an operation on `name`. Opening a folder as a file is refused with "access
// denied": for the layer it is no file.
FileFault faultAt(const std::wstring& name, DWORD error) {
    if (folderGone(name)) return FileFault::FolderGone;
    if (isFolder(name)) return FileFault::NotAFile;
    return faultFor(error);
}

// A new private file beside `name`, which nothing else opens while this save writes it.
HANDLE newPrivateFile(const std::wstring& name, std::wstring& privateName) {
    const std::size_t at = name.find_last_of(L"/\\");
    const std::wstring base = at == std::wstring::npos ? name : name.substr(at + 1);
    const ULONGLONG made = GetTickCount64();
    for (int attempt = 0; attempt < 100; ++attempt) {
        privateName = folderOf(name) + L"." + base + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(made) + L"-" + std::to_wstring(attempt);
        const HANDLE handle = CreateFileW(privateName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

} // namespace

bool hostHasFasterFileSteps() { return false; }

bool nameHasFolder(const char* name) { return std::strpbrk(name, "/\\:") != nullptr; }

bool listCurrentFolder(std::vector<std::string>& names) {
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(L"*", &entry);
    if (search == INVALID_HANDLE_VALUE) return false;
    do {
        names.push_back(narrow(entry.cFileName));
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return true;
}

FileFault openRegularFile(const char* name, HostFile& file) {
    const std::wstring path = wide(name);
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_ACCESS_DENIED && isFolder(path) ? FileFault::NotAFile : faultFor(error);
    }
    if (!regularFile(handle)) {
        CloseHandle(handle);
        return FileFault::NotAFile;
    }
    file.handle = handleValue(handle);
    return FileFault::None;
}

FileFault readHostFile(HostFile& file, void* buffer, std::uint32_t bytes, std::uint32_t& got) {
    DWORD n = 0;
    if (!ReadFile(handleOf(file), buffer, bytes, &n, nullptr)) return faultFor(GetLastError());
    got = n;
    return FileFault::None;
}

// Nothing there, or a regular file that may be replaced (not read-only, not held by another
// program). It is only looked at.
FileFault checkReplaceable(const char* name) {
    const std::wstring path = wide(name);
    if (folderGone(path)) return FileFault::FolderGone;
    const HANDLE existing = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return FileFault::None;
        return error == ERROR_ACCESS_DENIED && isFolder(path) ? FileFault::NotAFile : faultFor(error);
    }
    DWORD attributes = 0;
    const bool regular = regularFile(existing, &attributes);
    CloseHandle(existing);
    if (!regular) return FileFault::NotAFile;
    // A read-only file is not replaced: the move over it would be refused (a superuser's wine
    // would not refuse it).
    return attributes & FILE_ATTRIBUTE_READONLY ? FileFault::Denied : FileFault::None;
}

FileFault createReplacement(const char* name, HostFile& file) {
    if (const FileFault fault = checkReplaceable(name); fault != FileFault::None) return fault;
    const std::wstring path = wide(name);
    std::wstring privateName;
    const HANDLE handle = newPrivateFile(path, privateName);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return folderGone(path) ? FileFault::FolderGone : faultFor(error);
    }
    file.handle = handleValue(handle);
    file.publishAs = name;
    file.privateName = narrow(privateName.c_str());
    return FileFault::None;
}

// A write the disk has no room for fails before the move, which leaves the name as it was.
FileFault reserveRoom(HostFile&, std::uint64_t) { return FileFault::None; }

FileFault writeHostFile(HostFile& file, const void* buffer, std::uint32_t bytes, std::uint64_t at,
                        std::uint32_t& wrote) {
    if (fileSeams.failWriteWith) {
        DWORD error = ERROR_GEN_FAILURE;
        for (const PosixError& each : std::span(PosixErrors))
            if (each.error == fileSeams.failWriteWith) error = each.windowsError;
        fileSeams.failWriteWith = 0;
        return faultFor(error);
    }
    OVERLAPPED where{};
    where.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
    where.OffsetHigh = static_cast<DWORD>(at >> 32);
    DWORD n = 0;
    if (!WriteFile(handleOf(file), buffer, bytes, &n, &where)) return faultFor(GetLastError());
    wrote = n;
    return FileFault::None;
}

FileFault flushHostFile(HostFile& file) {
    return FlushFileBuffers(handleOf(file)) ? FileFault::None : faultFor(GetLastError());
}

FileFault publishReplacement(HostFile& file) {
    // Closed first: an open file cannot be moved over another.
    const BOOL closed = CloseHandle(handleOf(file));
    file.handle = -1;
    if (!closed) return FileFault::DeviceError;
    const std::wstring from = wide(file.privateName);
    const std::wstring to = wide(file.publishAs);
    if (!MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return faultAt(to, GetLastError());
    file.privateName.clear();
    return FileFault::None;
}

FileFault closeHostFile(HostFile& file) {
    const BOOL closed = file.handle != -1 ? CloseHandle(handleOf(file)) : TRUE;
    file.handle = -1;
    if (!file.privateName.empty()) DeleteFileW(wide(file.privateName).c_str());
    file.privateName.clear();
    return closed ? FileFault::None : FileFault::DeviceError;
}

std::string programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) return {};
        if (n < path.size()) {
            path.resize(n);
            return narrow(path.c_str());
        }
        path.resize(path.size() * 2);
    }
}

} // namespace platform
