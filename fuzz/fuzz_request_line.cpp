// SPDX-License-Identifier: GPL-3.0-or-later
// The line a second `tavik` sends to the running copy, and the command line it
// was made from: whatever is accepted travels as a line that reads back as the
// same request.

#include "FuzzCheck.h"

#include "launch/CommandLine.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void checkRoundTrip(const CommandLine& request) {
    const QByteArray line = encodeRequest(request);
    FUZZ_CHECK(line.endsWith('\n') && line.count('\n') == 1);
    const std::optional<CommandLine> decoded = decodeRequest(line);
    FUZZ_CHECK(decoded.has_value());
    FUZZ_CHECK(*decoded == request);
}

void checkLine(const QByteArray& line) {
    const std::optional<CommandLine> request = decodeRequest(line);
    if (!request)
        return;
    FUZZ_CHECK(std::isfinite(request->delay) && request->delay >= 0 && request->delay <= 3600);
    FUZZ_CHECK(request->isCapture() || request->delay == 0);
    checkRoundTrip(*request);
}

// The same bytes as arguments, NUL-separated as the kernel hands them over: no
// argument holds a NUL, any may hold a line break.
void checkArguments(const QByteArray& bytes) {
    QStringList arguments;
    for (const QByteArray& argument : bytes.split('\0'))
        arguments.append(QString::fromUtf8(argument));
    const ParsedCommandLine parsed = parseCommandLine(arguments);
    FUZZ_CHECK(parsed.commandLine.has_value() == parsed.error.isEmpty());
    if (!parsed.commandLine)
        return;
    const CommandLine& request = *parsed.commandLine;
    if (request.command == CommandLine::Command::editImage) {
        FUZZ_CHECK(!request.file.isEmpty() && request.scale > 0);
        return;
    }
    // Help and version are answered on the spot and never travel.
    if (request.command != CommandLine::Command::help &&
        request.command != CommandLine::Command::version)
        checkRoundTrip(request);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    checkLine(bytes);
    checkArguments(bytes);
    return 0;
}
