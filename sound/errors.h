// The sound kit's error codes and their messages, and the text-mode exit that every fatal sound
// exit ends in: back to the text screen, one line, exit code 0.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sound {

// Codes the kit and its file layer answer with; 0 is success.
inline constexpr std::uint16_t ErrorNone = 0;
inline constexpr std::uint16_t ErrorOutOfMemory = 2;
inline constexpr std::uint16_t ErrorUnableToOpen = 13;
inline constexpr std::uint16_t ErrorUnableToReadFile = 14;
inline constexpr std::uint16_t ErrorInvalidModule = 15;
inline constexpr std::uint16_t ErrorInvalidInstrument = 16;
inline constexpr std::uint16_t ErrorChannelsNotOpen = 20;
inline constexpr std::uint16_t ErrorHardwareFailure = 21;
inline constexpr std::uint16_t ErrorInvalidArguments = 22;
inline constexpr std::uint16_t ErrorFileNotFound = 23;
inline constexpr std::uint16_t ErrorInvalidFileHandle = 24;
inline constexpr std::uint16_t ErrorAccessDenied = 25;
inline constexpr std::uint16_t ErrorFileExists = 26;
inline constexpr std::uint16_t ErrorTooManyOpenFiles = 27;
inline constexpr std::uint16_t ErrorDiskFull = 28;
inline constexpr std::uint16_t ErrorEndOfFile = 29;
inline constexpr std::uint16_t ErrorInvalidPath = 30;
inline constexpr std::uint16_t ErrorUnableToWrite = 31;
inline constexpr std::uint16_t ErrorOutOfResources = 37;

// The line a sound error ends the program on: this prefix and the code's message.
inline constexpr std::string_view SoundErrorPrefix = "MIDAS Error: ";

inline constexpr std::array<std::string_view, 38> SoundErrorMessages = {
    "OK",                                  //  0
    "Undefined error",                     //  1
    "Out of conventional memory",          //  2
    "Conventional memory heap corrupted",  //  3
    "Invalid conventional memory block",   //  4
    "Out of EMS memory",                   //  5
    "EMS memory heap corrupted",           //  6
    "Invalid EMS memory block",            //  7
    "Expanded Memory Manager failure",     //  8
    "Out of soundcard memory",             //  9
    "Soundcard memory heap corrupted",     // 10
    "Invalid soundcard memory block",      // 11
    "Out of instrument handles",           // 12
    "Unable to open file",                 // 13
    "Unable to read file",                 // 14
    "Invalid module file",                 // 15
    "Invalid instrument in module",        // 16
    "Invalid pattern data in module",      // 17
    "Invalid channel number",              // 18
    "Invalid instrument handle",           // 19
    "Sound Device channels not open",      // 20
    "Sound Device hardware failure",       // 21
    "Invalid function arguments",          // 22
    "File does not exist",                 // 23
    "Invalid file handle",                 // 24
    "Access denied",                       // 25
    "File exists",                         // 26
    "Too many open files",                 // 27
    "Disk full",                           // 28
    "Unexpected end of file",              // 29
    "Invalid path",                        // 30
    "Unable to write file",                // 31
    "Unable to lock Virtual DMA buffer",   // 32
    "Unable to use Virtual DMA Services",  // 33
    "Invalid Virtual DMA Service version", // 34
    "DPMI failure",                        // 35
    "Invalid segment descriptor",          // 36
    "Out of system resources",             // 37
};

// Closes the window (text mode), clears the terminal when standard output is one, writes the
// line and a line end, and exits with code 0.
// Notes for the line's reader follow it (platform::writeConsoleNote).
[[noreturn]] void textModeExit(const char* text, const std::vector<std::string>& notes = {});

} // namespace sound
