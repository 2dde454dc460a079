// SPDX-License-Identifier: GPL-3.0-or-later
#include "ServerUnderTest.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

namespace {

// `dir` goes into the shell command between single quotes, so it must not contain one itself. The
// output is discarded and only the exit status tells whether both files were made.
bool makeCertificate(const std::string& dir) {
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 "
        "-subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        dir + "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

} // namespace

// Returns only once the service has printed its port or has failed to start. On failure m_port
// stays 0, which isRunning() reports, and the destructor still removes what was made so far.
ServerUnderTest::ServerUnderTest(const std::string& binary,
                                 const std::vector<std::string>& extraArgs) {
    char pattern[] = "/tmp/tavik-upload-load-XXXXXX";
    if (!::mkdtemp(pattern))
        return;
    m_dir = pattern;
    if (!makeCertificate(m_dir)) {
        std::cerr << "openssl could not make a test certificate\n";
        return;
    }
    // Port 0 lets the system choose a free port; the one chosen is read from the service's output
    // further down.
    std::vector<std::string> args{
        binary,  "--listen",         "127.0.0.1:0", "--cert",       m_dir + "/cert.pem",
        "--key", m_dir + "/key.pem", "--data",      m_dir + "/data"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    int pipe[2];
    // Both ends close on exec, so the service keeps only the copy that dup2 puts on its standard
    // output.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::dup2(pipe[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        // Reached only when execv fails. _Exit leaves out the exit handlers and buffered output
        // that the child copied from its parent.
        std::_Exit(127);
    }
    ::close(pipe[1]);
    // The parent's write end is closed by now, so a child that dies early shows as end of file
    // here and not as a hang. The read end stays open while the service runs, so that its later
    // output does not hit a broken pipe.
    m_output = pipe[0];
    std::string output;
    pollfd p{m_output, POLLIN, 0};
    // The 10 seconds apply to each wait, not to the whole start; any output begins them again.
    while (::poll(&p, 1, 10'000) > 0) {
        char buffer[256];
        const ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n <= 0)
            break;
        output.append(buffer, std::size_t(n));
        const auto at = output.find("listening on https://127.0.0.1:");
        // Waits for the line end too, since a read may stop in the middle of the port number.
        if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
            // 31 is the length of the text searched for above and must change with it; atoi stops
            // at the line end.
            m_port = std::atoi(output.c_str() + at + 31);
            return;
        }
    }
    std::cerr << "the service did not start: " << output << "\n";
}

ServerUnderTest::~ServerUnderTest() {
    // Politely first: a front (nginx-front) stops its nginx only on SIGTERM.
    if (m_pid > 0 && !terminate(std::chrono::seconds(5))) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_output >= 0)
        ::close(m_output);
    if (!m_dir.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }
}

// `name` includes the colon. From "VmRSS: 5120 kB" atol skips the blanks and returns 5120. The
// result is -1 when there is no such line or process, as after a successful terminate().
long ServerUnderTest::statusField(const char* name) const {
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(status, line)) {
        if (line.compare(0, length, name) == 0)
            return std::atol(line.c_str() + length);
    }
    return -1;
}

long ServerUnderTest::residentKiB() const {
    return statusField("VmRSS:");
}

long ServerUnderTest::peakResidentKiB() const {
    return statusField("VmHWM:");
}

std::optional<std::chrono::milliseconds>
ServerUnderTest::terminate(std::chrono::milliseconds patience) {
    using Clock = std::chrono::steady_clock;
    if (m_pid <= 0)
        return std::nullopt;
    const auto start = Clock::now();
    ::kill(m_pid, SIGTERM);
    while (Clock::now() - start < patience) {
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            // Once reaped, the pid may be given to another process, so it is forgotten and the
            // destructor sends it no signal. When the patience runs out it is kept, for the
            // SIGKILL there.
            m_pid = -1;
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}
