// The file layer over Windows files, by the same rules as over POSIX ones. A name is looked up in
// the current folder whatever its case (NTFS folds case itself, but a folder shared with Linux may
// hold several spellings: the first in byte order is taken). Only regular files open: a folder,
// a device (NUL, CON, COM1) or a pipe is refused. A file is never written in place: what is
// written is kept back until the close, then goes into a new private file beside the name, is
// flushed, and the file is moved over whatever holds the name then in one step (MoveFileExW,
// write-through), so a save that fails leaves no file it made and a file that was there its bytes.
#include "sound/files.h"

#include "sound/errors.h"
#include "sound/files_testing.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>
#include <span>
#include <string>

namespace sound {

struct SoundFile {
    HANDLE handle;
    bool writing;
    // Written bytes not yet in the file.
    std::vector<std::uint8_t> pending;
    // A save: the private file's name, and the name it is moved over at the close.
    std::wstring privateName;
    std::wstring publishAs;
};

namespace {

struct HostFailure {
    DWORD error;
    std::uint16_t code;
};

constexpr HostFailure OpenFailures[] = {
    {ERROR_FILE_NOT_FOUND, ErrorFileNotFound},       {ERROR_PATH_NOT_FOUND, ErrorFileNotFound},
    {ERROR_ACCESS_DENIED, ErrorAccessDenied},        {ERROR_SHARING_VIOLATION, ErrorAccessDenied},
    {ERROR_LOCK_VIOLATION, ErrorAccessDenied},       {ERROR_WRITE_PROTECT, ErrorAccessDenied},
    {ERROR_TOO_MANY_OPEN_FILES, ErrorTooManyOpenFiles}, {ERROR_DISK_FULL, ErrorDiskFull},
    {ERROR_HANDLE_DISK_FULL, ErrorDiskFull},         {ERROR_FILENAME_EXCED_RANGE, ErrorInvalidPath},
    {ERROR_INVALID_NAME, ErrorInvalidPath},          {ERROR_BAD_PATHNAME, ErrorInvalidPath},
    {ERROR_NOT_ENOUGH_MEMORY, ErrorOutOfMemory},     {ERROR_OUTOFMEMORY, ErrorOutOfMemory},
};

constexpr HostFailure WriteFailures[] = {
    {ERROR_DISK_FULL, ErrorDiskFull}, {ERROR_HANDLE_DISK_FULL, ErrorDiskFull}, {ERROR_FILE_TOO_LARGE, ErrorDiskFull},
};

constexpr HostFailure PublishFailures[] = {
    {ERROR_DISK_FULL, ErrorDiskFull},          {ERROR_HANDLE_DISK_FULL, ErrorDiskFull},
    {ERROR_ACCESS_DENIED, ErrorAccessDenied},  {ERROR_SHARING_VIOLATION, ErrorAccessDenied},
    {ERROR_WRITE_PROTECT, ErrorAccessDenied},
};

// The host errors that tests make the next write fail with, as the C library numbers them.
struct HostErrno {
    int error;
    DWORD windowsError;
};
constexpr HostErrno ErrnoErrors[] = {
    {ENOSPC, ERROR_DISK_FULL}, {EFBIG, ERROR_FILE_TOO_LARGE}, {EIO, ERROR_IO_DEVICE}, {EACCES, ERROR_ACCESS_DENIED},
};

std::uint16_t codeFor(DWORD error, std::span<const HostFailure> table, std::uint16_t otherwise) {
    for (const HostFailure& failure : table)
        if (failure.error == error) return failure.code;
    return otherwise;
}

bool failAllocation = false;
DWORD failWriteWith = 0;

std::wstring wide(const std::string& name) {
    const int count = MultiByteToWideChar(CP_UTF8, 0, name.c_str(), int(name.size()), nullptr, 0);
    std::wstring out(std::size_t(std::max(count, 0)), L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, name.c_str(), int(name.size()), out.data(), count);
    return out;
}

std::string narrow(const wchar_t* name) {
    const int count = WideCharToMultiByte(CP_UTF8, 0, name, -1, nullptr, 0, nullptr, nullptr);
    if (count <= 1) return {};
    std::string out(std::size_t(count - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, name, -1, out.data(), count, nullptr, nullptr);
    return out;
}

int compareIgnoringCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        const unsigned char x = static_cast<unsigned char>(fold(a[i]));
        const unsigned char y = static_cast<unsigned char>(fold(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

SoundFile* newFileState(HANDLE handle, bool writing) {
    if (failAllocation) {
        failAllocation = false;
        return nullptr;
    }
    auto* file = new (std::nothrow) SoundFile;
    if (!file) return nullptr;
    file->handle = handle;
    file->writing = writing;
    return file;
}

// A regular file on a disk: not a folder, a device or a pipe. Its attributes go to `attributes`.
bool regularFile(HANDLE handle, DWORD* attributes = nullptr) {
    if (GetFileType(handle) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(handle, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (attributes) *attributes = info.dwFileAttributes;
    return true;
}

// Opening a folder as a file is refused with "access denied": for the layer it is no file.
std::uint16_t openFailure(const std::wstring& name, std::uint16_t otherwise) {
    const DWORD error = GetLastError();
    if (error == ERROR_ACCESS_DENIED) {
        const DWORD attributes = GetFileAttributesW(name.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return otherwise;
    }
    return codeFor(error, OpenFailures, otherwise);
}

// The folder part of a name, with its separator ("" for the current folder).
std::wstring folderOf(const std::wstring& name) {
    const std::size_t at = name.find_last_of(L"/\\");
    return at == std::wstring::npos ? std::wstring() : name.substr(0, at + 1);
}

bool isFolder(const std::wstring& name) {
    const DWORD attributes = GetFileAttributesW(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The folder a name is in has been removed (the current one too, which a folder shared with Linux
// allows).
bool folderGone(const std::wstring& name) {
    const std::wstring folder = folderOf(name);
    if (GetFileAttributesW(folder.empty() ? L"." : folder.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

// Whether a file written under `name` could take its place: nothing there, or a regular file
// that may be replaced (not read-only, not held by another program). It is only looked at.
std::uint16_t checkPlace(const std::wstring& name) {
    if (folderGone(name)) return ErrorInvalidPath;
    const HANDLE existing = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return ErrorNone;
        SetLastError(error);
        const std::uint16_t code = openFailure(name, ErrorUnableToOpen);
        return code == ErrorFileNotFound ? ErrorUnableToWrite : code;
    }
    DWORD attributes = 0;
    const bool regular = regularFile(existing, &attributes);
    CloseHandle(existing);
    if (!regular) return ErrorUnableToOpen;
    // A read-only file is not replaced: the move over it would be refused (a superuser's wine
    // would not refuse it).
    return attributes & FILE_ATTRIBUTE_READONLY ? ErrorAccessDenied : ErrorNone;
}

// A new private file beside `name`, which nothing else opens while this save writes it.
HANDLE newPrivateFile(const std::wstring& name, std::wstring& privateName) {
    static std::atomic<unsigned> made{0};
    const std::size_t at = name.find_last_of(L"/\\");
    const std::wstring base = at == std::wstring::npos ? name : name.substr(at + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        privateName = folderOf(name) + L"." + base + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(made++);
        const HANDLE handle = CreateFileW(privateName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) return handle;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
}

std::uint16_t writePending(SoundFile* file) {
    std::size_t done = 0;
    while (done < file->pending.size()) {
        DWORD written = 0;
        if (failWriteWith) {
            SetLastError(failWriteWith);
            failWriteWith = 0;
            return codeFor(GetLastError(), WriteFailures, ErrorInvalidFileHandle);
        }
        const DWORD ask = DWORD(std::min<std::size_t>(file->pending.size() - done, 1u << 20));
        if (!WriteFile(file->handle, file->pending.data() + done, ask, &written, nullptr))
            return codeFor(GetLastError(), WriteFailures, ErrorInvalidFileHandle);
        if (written == 0) return ErrorDiskFull;
        done += written;
    }
    file->pending.clear();
    if (!FlushFileBuffers(file->handle)) return codeFor(GetLastError(), WriteFailures, ErrorInvalidFileHandle);
    return ErrorNone;
}

std::uint16_t release(SoundFile* file) {
    const BOOL closed = CloseHandle(file->handle);
    if (!file->privateName.empty()) DeleteFileW(file->privateName.c_str());
    delete file;
    return closed ? ErrorNone : ErrorInvalidFileHandle;
}

} // namespace

std::string findFileName(const char* name) {
    if (std::strpbrk(name, "/\\:")) return name;
    std::string best;
    WIN32_FIND_DATAW entry{};
    const HANDLE search = FindFirstFileW(L"*", &entry);
    if (search == INVALID_HANDLE_VALUE) return name;
    do {
        // Several spellings of one name: the first in byte order, whichever spelling was asked for.
        const std::string each = narrow(entry.cFileName);
        if (compareIgnoringCase(each, name) == 0 && (best.empty() || best > each)) best = each;
    } while (FindNextFileW(search, &entry));
    FindClose(search);
    return best.empty() ? std::string(name) : best;
}

std::uint16_t openFileForReading(const char* name, SoundFile*& file) {
    const std::wstring found = wide(findFileName(name));
    const HANDLE handle = CreateFileW(found.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return openFailure(found, ErrorUnableToOpen);
    if (!regularFile(handle)) {
        CloseHandle(handle);
        return ErrorUnableToOpen;
    }
    file = newFileState(handle, false);
    if (!file) {
        CloseHandle(handle);
        return ErrorOutOfMemory;
    }
    return ErrorNone;
}

std::uint16_t checkPlaceForWriting(const char* name) { return checkPlace(wide(findFileName(name))); }

std::uint16_t openFileForWriting(const char* name, SoundFile*& file) {
    const std::wstring found = wide(findFileName(name));
    if (const std::uint16_t code = checkPlace(found)) return code == ErrorUnableToOpen ? ErrorUnableToWrite : code;
    file = newFileState(INVALID_HANDLE_VALUE, true);
    if (!file) return ErrorOutOfMemory;
    file->publishAs = found;
    const HANDLE handle = newPrivateFile(found, file->privateName);
    if (handle == INVALID_HANDLE_VALUE) {
        const std::uint16_t code = codeFor(GetLastError(), OpenFailures, ErrorUnableToWrite);
        delete file;
        file = nullptr;
        if (folderGone(found)) return ErrorInvalidPath;
        return code == ErrorFileNotFound ? ErrorUnableToWrite : code;
    }
    file->handle = handle;
    return ErrorNone;
}

std::uint16_t readFile(SoundFile* file, void* buffer, std::uint32_t bytes) {
    auto* at = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < bytes) {
        DWORD n = 0;
        if (!ReadFile(file->handle, at + done, bytes - done, &n, nullptr)) return ErrorInvalidFileHandle;
        if (n == 0) return ErrorEndOfFile;
        done += n;
    }
    return ErrorNone;
}

std::uint16_t readRestOfFile(SoundFile* file, std::vector<std::uint8_t>& bytes) {
    std::uint8_t chunk[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(file->handle, chunk, sizeof chunk, &n, nullptr)) return ErrorInvalidFileHandle;
        if (n == 0) return ErrorNone;
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

std::uint16_t writeFile(SoundFile* file, const void* buffer, std::uint32_t bytes) {
    const auto* at = static_cast<const std::uint8_t*>(buffer);
    try {
        file->pending.insert(file->pending.end(), at, at + bytes);
    } catch (const std::bad_alloc&) {
        return ErrorOutOfMemory;
    }
    return ErrorNone;
}

std::uint16_t closeFile(SoundFile* file) {
    if (!file->writing) return release(file);
    std::uint16_t code = writePending(file);
    // Closed whatever came of the writes: an open file cannot be removed.
    if (!CloseHandle(file->handle) && code == ErrorNone) code = ErrorInvalidFileHandle;
    file->handle = INVALID_HANDLE_VALUE;
    // Over whatever holds the name now, in one step that reaches the disk before it returns.
    if (code == ErrorNone &&
        MoveFileExW(file->privateName.c_str(), file->publishAs.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        file->privateName.clear();
    } else if (code == ErrorNone) {
        code = codeFor(GetLastError(), PublishFailures, ErrorUnableToWrite);
        if (folderGone(file->publishAs)) code = ErrorInvalidPath;
        else if (isFolder(file->publishAs)) code = ErrorUnableToWrite; // a folder took the name meanwhile
    }
    if (!file->privateName.empty()) DeleteFileW(file->privateName.c_str());
    delete file;
    return code;
}

void discardFile(SoundFile* file) { release(file); }

void failNextFileStateAllocation() { failAllocation = true; }

void failNextFileWrite(int hostError) {
    failWriteWith = ERROR_GEN_FAILURE;
    for (const HostErrno& each : ErrnoErrors)
        if (each.error == hostError) failWriteWith = each.windowsError;
}

} // namespace sound
