// The file layer, standing in for the DOS file services over the host's file operations
// (platform/host_files.h). DOS names are not case-sensitive, so a name is looked up in the current
// folder whatever its case; only regular files are read; and a file is never written in place:
// what is written goes into a replacement beside the name, kept back until the close, when room
// for it is made sure of, it is written and flushed, and then published over the name. So the
// name ends up holding exactly the bytes written, whole, whatever stood there, and a save that
// fails, or loses a race, leaves what was there and no file of its own. Which host failure means
// which of the table's codes is said here, once for every host.
#include "sound/files.h"

#include "platform/host_files.h"
#include "sound/errors.h"
#include "sound/hooks.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <span>

namespace sound {

struct SoundFile {
    platform::HostFile host;
    bool writing = false;
    // Written bytes not yet in the file, and where they go.
    std::array<std::uint8_t, 512> pending{};
    std::uint32_t pendingBytes = 0;
    std::uint64_t writeAt = 0;
};

namespace {

using platform::FileFault;

// A failure as the host reports it, and the table's code for it.
struct FaultCode {
    FileFault fault;
    std::uint16_t code;
};

// What opening a file for reading can meet; anything else is "unable to open".
constexpr FaultCode OpenCodes[] = {
    {FileFault::Missing, ErrorFileNotFound},        {FileFault::Denied, ErrorAccessDenied},
    {FileFault::TooManyOpen, ErrorTooManyOpenFiles}, {FileFault::NoRoom, ErrorDiskFull},
    {FileFault::BadName, ErrorInvalidPath},         {FileFault::NoMemory, ErrorOutOfMemory},
};

// What the place of a new file, or its making, can meet; anything else is "unable to write". A
// missing part of the path is the same: there is nowhere to write.
constexpr FaultCode PlaceCodes[] = {
    {FileFault::FolderGone, ErrorInvalidPath},      {FileFault::Denied, ErrorAccessDenied},
    {FileFault::TooManyOpen, ErrorTooManyOpenFiles}, {FileFault::NoRoom, ErrorDiskFull},
    {FileFault::BadName, ErrorInvalidPath},         {FileFault::NoMemory, ErrorOutOfMemory},
};

// What a write, the making of room for it, or its flush can meet; anything else is a failed
// file handle.
constexpr FaultCode WriteCodes[] = {
    {FileFault::NoRoom, ErrorDiskFull},
};

// What publishing a complete file over its name can meet; anything else is "unable to write"
// (a folder that took the name meanwhile among it).
constexpr FaultCode PublishCodes[] = {
    {FileFault::NoRoom, ErrorDiskFull},           {FileFault::Denied, ErrorAccessDenied},
    {FileFault::FolderGone, ErrorInvalidPath},    {FileFault::DeviceError, ErrorInvalidFileHandle},
};

std::uint16_t codeFor(FileFault fault, std::span<const FaultCode> table, std::uint16_t otherwise) {
    if (fault == FileFault::None) return ErrorNone;
    for (const FaultCode& each : table)
        if (each.fault == fault) return each.code;
    return otherwise;
}

SoundFile* newFileState(bool writing) {
    if (hooks.failFileAllocation) {
        hooks.failFileAllocation = false;
        return nullptr;
    }
    auto* file = new (std::nothrow) SoundFile;
    if (file) file->writing = writing;
    return file;
}

// DOS's comparison of names: letters the same whatever their case.
bool sameNameIgnoringCase(const std::string& a, const char* b) {
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (fold(a[i]) != fold(b[i])) return false;
    return i == a.size() && !b[i];
}

// The bytes kept back go into the file, with room for them made sure of first.
std::uint16_t writePending(SoundFile* file) {
    if (file->pendingBytes == 0) return ErrorNone;
    const FileFault room = platform::reserveRoom(file->host, file->writeAt + file->pendingBytes);
    if (room != FileFault::None) return codeFor(room, WriteCodes, ErrorInvalidFileHandle);
    std::uint32_t done = 0;
    while (done < file->pendingBytes) {
        std::uint32_t wrote = 0;
        const FileFault fault = platform::writeHostFile(file->host, file->pending.data() + done,
                                                        file->pendingBytes - done, file->writeAt, wrote);
        if (fault != FileFault::None) return codeFor(fault, WriteCodes, ErrorInvalidFileHandle);
        if (wrote == 0) return ErrorDiskFull; // the file system took nothing more: no room
        done += wrote;
        file->writeAt += wrote;
    }
    file->pendingBytes = 0;
    return ErrorNone;
}

// Closes the host's file, removes a replacement not published, gives back the state.
std::uint16_t release(SoundFile* file) {
    const FileFault fault = platform::closeHostFile(file->host);
    delete file;
    return fault == FileFault::None ? ErrorNone : ErrorInvalidFileHandle;
}

} // namespace

std::string findFileName(const char* name) {
    if (platform::nameHasFolder(name)) return name;
    std::vector<std::string> names;
    if (!platform::listCurrentFolder(names)) return name;
    // Several spellings of one name: the first in byte order, whichever spelling was asked for
    // and whatever order the folder lists them in.
    std::string best;
    for (const std::string& each : names)
        if (sameNameIgnoringCase(each, name) && (best.empty() || each < best)) best = each;
    return best.empty() ? std::string(name) : best;
}

std::uint16_t openFileForReading(const char* name, SoundFile*& file) {
    platform::HostFile host;
    const FileFault fault = platform::openRegularFile(findFileName(name).c_str(), host);
    if (fault != FileFault::None) return codeFor(fault, OpenCodes, ErrorUnableToOpen);
    file = newFileState(false);
    if (!file) {
        platform::closeHostFile(host);
        return ErrorOutOfMemory;
    }
    file->host = std::move(host);
    return ErrorNone;
}

std::uint16_t checkPlaceForWriting(const char* name) {
    const FileFault fault = platform::checkReplaceable(findFileName(name).c_str());
    return fault == FileFault::NotAFile ? ErrorUnableToOpen : codeFor(fault, PlaceCodes, ErrorUnableToWrite);
}

std::uint16_t openFileForWriting(const char* name, SoundFile*& file) {
    const std::string found = findFileName(name);
    if (const FileFault fault = platform::checkReplaceable(found.c_str()); fault != FileFault::None)
        return codeFor(fault, PlaceCodes, ErrorUnableToWrite);
    file = newFileState(true);
    if (!file) return ErrorOutOfMemory;
    if (const FileFault fault = platform::createReplacement(found.c_str(), file->host); fault != FileFault::None) {
        delete file;
        file = nullptr;
        return codeFor(fault, PlaceCodes, ErrorUnableToWrite);
    }
    return ErrorNone;
}

std::uint16_t readFile(SoundFile* file, void* buffer, std::uint32_t bytes) {
    auto* at = static_cast<std::uint8_t*>(buffer);
    std::uint32_t done = 0;
    while (done < bytes) {
        std::uint32_t got = 0;
        if (platform::readHostFile(file->host, at + done, bytes - done, got) != FileFault::None)
            return ErrorInvalidFileHandle;
        if (got == 0) return ErrorEndOfFile;
        done += got;
    }
    return ErrorNone;
}

std::uint16_t readRestOfFile(SoundFile* file, std::vector<std::uint8_t>& bytes) {
    std::array<std::uint8_t, 65536> chunk;
    for (;;) {
        std::uint32_t got = 0;
        if (platform::readHostFile(file->host, chunk.data(), static_cast<std::uint32_t>(chunk.size()), got) !=
            FileFault::None)
            return ErrorInvalidFileHandle;
        if (got == 0) return ErrorNone;
        bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
    }
}

std::uint16_t writeFile(SoundFile* file, const void* buffer, std::uint32_t bytes) {
    const auto* at = static_cast<const std::uint8_t*>(buffer);
    while (bytes > 0) {
        // More than the state holds (never for MIDAS.CFG) goes out in parts.
        if (file->pendingBytes == file->pending.size()) {
            if (const std::uint16_t code = writePending(file)) return code;
        }
        const std::uint32_t n =
            std::min<std::uint32_t>(bytes, static_cast<std::uint32_t>(file->pending.size()) - file->pendingBytes);
        std::memcpy(file->pending.data() + file->pendingBytes, at, n);
        file->pendingBytes += n;
        at += n;
        bytes -= n;
    }
    return ErrorNone;
}

// A save's close, in order: the bytes kept back are written, flushed to the disk, and the file
// is published over its name; a failure at any step discards it.
std::uint16_t closeFile(SoundFile* file) {
    if (!file->writing) return release(file);
    std::uint16_t code = writePending(file);
    if (code == ErrorNone) code = codeFor(platform::flushHostFile(file->host), WriteCodes, ErrorInvalidFileHandle);
    if (code == ErrorNone) code = codeFor(platform::publishReplacement(file->host), PublishCodes, ErrorUnableToWrite);
    if (code != ErrorNone) {
        discardFile(file);
        return code;
    }
    return release(file);
}

void discardFile(SoundFile* file) { release(file); }

} // namespace sound
