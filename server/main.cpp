// SPDX-License-Identifier: GPL-3.0-or-later
#include "FolderObjects.h"
#include "Migration.h"
#include "Options.h"
#include "PostgresMetadata.h"
#include "Service.h"
#include "SqliteMetadata.h"
#include "Store.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>

#include <sys/stat.h>

namespace {

// Runs the one command the command line names and turns its outcome into the exit code: 0 for
// done, 1 for a failure, 2 for a command line that makes no sense. Blocking and migrating work on
// the back-ends directly, without a Store, while serving hands everything to UploadService. Both
// of the former look for the SQLite file before opening it. Exceptions thrown by a command end up
// in main's catch block.
std::unique_ptr<Metadata> openMetadata(const ServerOptions& options) {
    if (!options.database.empty())
        return std::make_unique<PostgresMetadata>(options.database, 1);
    // Blocking in a mistyped folder would quietly make a new, empty store there.
    if (!std::filesystem::exists(std::filesystem::path(options.dataDir) / "tavik-upload.sqlite3")) {
        std::cerr << "tavik-upload-server: no service data in " << options.dataDir << "\n";
        return nullptr;
    }
    return std::make_unique<SqliteMetadata>(options.dataDir);
}

// Every way of naming the device ends in one flag, and a device that was not found gives exit code
// 1, so scripts can tell it from success.
int block(const Command& command) {
    const std::unique_ptr<Metadata> store = openMetadata(command.options);
    if (!store)
        return 1;
    bool blocked = false;
    switch (command.blockBy) {
    case Command::BlockBy::key:
        // The rows know devices only by the hash of their key, so the key is hashed before the
        // lookup.
        blocked = store->blockDevice(Store::keyHash(command.key));
        break;
    case Command::BlockBy::keyFromInput: {
        std::string key;
        std::getline(std::cin, key);
        // Only the end of the line is trimmed: "abc \r" becomes "abc", while leading spaces stay
        // part of the key. If nothing could be read the key stays empty, and no lookup is made.
        while (!key.empty() && (key.back() == '\r' || key.back() == ' '))
            key.pop_back();
        blocked = !key.empty() && store->blockDevice(Store::keyHash(key));
        break;
    }
    case Command::BlockBy::hash:
        // Here `key` already holds the hash; hashing it again would match no device.
        blocked = store->blockDevice(command.key);
        break;
    case Command::BlockBy::image:
        // Text that is not shaped like an image id never reaches the database.
        blocked = Store::isImageId(command.key) && store->blockImageOwner(command.key);
        if (!blocked) {
            std::cerr << "tavik-upload-server: no stored image has that id\n";
            return 1;
        }
        break;
    }
    if (!blocked) {
        std::cerr << "tavik-upload-server: no device has that key\n";
        return 1;
    }
    std::cout << "blocked\n";
    return 0;
}

int migrateService(const Command& command) {
    const ServerOptions& options = command.options;
    // Must come before SqliteMetadata is opened: a mistyped folder would otherwise be migrated as
    // an empty service and reported as a success.
    if (!std::filesystem::exists(std::filesystem::path(options.dataDir) / "tavik-upload.sqlite3")) {
        std::cerr << "tavik-upload-server: no service data in " << options.dataDir << "\n";
        return 1;
    }
    SqliteMetadata fromRows(options.dataDir);
    FolderObjects fromObjects(options.dataDir);
    PostgresMetadata toRows(options.database, 1);
    const std::unique_ptr<ImageObjects> toObjects = openObjects(options);
    const MigrationCounts counts = migrate(fromRows, fromObjects, toRows, *toObjects, std::cerr);
    std::cout << counts.devices << " devices, " << counts.copied << " images copied, "
              << counts.alreadyThere << " already there, " << counts.failed << " failed"
              << std::endl;
    // Images that were already there do not count as failures, but a single failed one makes the
    // whole run exit with 1.
    return counts.failed == 0 ? 0 : 1;
}

int serve(const ServerOptions& options) {
    // SIGINT and SIGTERM are taken by one waiting thread, which stops the server
    // cleanly; the worker threads inherit the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    // A thread gets the mask of the thread that creates it, so this has to happen before any
    // thread starts. One left unblocked could receive SIGTERM and end the process at once.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client that hangs up mid-answer must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    // Whatever the service creates is for its own user alone.
    ::umask(077);

    // Built only now, so that files and threads it creates come under the settings above: with
    // this umask a file asked for as 0666 is created as 0600.
    UploadService service(options);
    if (!service.bind()) {
        std::cerr << "tavik-upload-server: cannot listen on " << options.host << ":" << options.port
                  << "\n";
        return 1;
    }
    // Detached because sigwait() may never return: when run() fails by itself, joining would keep
    // the process from exiting.
    std::thread([&service, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // A signal that arrives while run() is still starting must not be lost.
        while (!service.isRunning())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        service.stop();
    }).detach();

    // Flushed by std::endl, since run() holds this thread from here on and a buffered line could
    // stay unseen.
    std::cout << "tavik-upload-server: listening on " << service.publicUrl() << std::endl;
    if (service.run())
        return 0;
    std::cerr << "tavik-upload-server: cannot serve on " << service.publicUrl() << "\n";
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const Command command = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    try {
        switch (command.kind) {
        case Command::Kind::help:
            std::cout << usageText();
            return 0;
        case Command::Kind::invalid:
            std::cerr << "tavik-upload-server: " << command.error << "\n\n" << usageText();
            return 2;
        case Command::Kind::block:
            return block(command);
        case Command::Kind::migrate:
            return migrateService(command);
        case Command::Kind::serve:
            return serve(command.options);
        }
    } catch (const std::exception& error) {
        std::cerr << "tavik-upload-server: " << error.what() << "\n";
        return 1;
    }
    return 1;
}
