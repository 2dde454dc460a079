// SPDX-License-Identifier: GPL-3.0-or-later
#include "Options.h"

#include "IpAddress.h"
#include "Postgres.h"
#include "S3Objects.h"

#include <charconv>
#include <optional>

namespace {

// Turns the words of the command line into a Command: one that passed every check, a request for
// help, or kind invalid with one message. The first word picks the kind, then flags are read
// together with their values, and values with a fixed form are checked before they are stored.
// Plain counts share one table and one branch. Rules that span several flags wait until all words
// are read, because flags may come in any order.
template <typename Number>
std::optional<Number> parseNumber(const std::string& text, Number min, Number max) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x" stops at the x, so `end` falls short and it is
    // refused. A leading space or plus sign is refused too, as from_chars skips neither.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < min ||
        value > max)
        return std::nullopt;
    return value;
}

// "host:port" or "[v6-address]:port".
bool parseListen(const std::string& text, ServerOptions& options) {
    // The last colon splits host from port, as an IPv6 address has colons of its own: "[::1]:8443"
    // gives "[::1]" and "8443".
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    std::string host = text.substr(0, colon);
    if (host.front() == '[') {
        // At least one character must stand between the brackets, so "[]" is refused. The brackets
        // are then dropped: "[::1]" becomes "::1".
        if (host.size() < 3 || host.back() != ']')
            return false;
        host = host.substr(1, host.size() - 2);
    }
    // An empty port, as in "localhost:", fails here because parseNumber() refuses empty text. Port
    // 0 is allowed and means any free port.
    const auto port = parseNumber<int>(text.substr(colon + 1), 0, 65535);
    if (!port)
        return false;
    // Written only after both parts have passed, so a refused text leaves the options as they
    // were.
    options.host = host;
    options.port = *port;
    return true;
}

// Compares against ASCII ranges, so the answer does not depend on the locale, and the length
// counts bytes: a letter that takes two bytes in UTF-8 is refused.
bool isPrefix(const std::string& text) {
    if (text.size() != 3)
        return false;
    for (const char c : text) {
        const bool alnum =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum)
            return false;
    }
    return true;
}

// A SHA-256 has 32 bytes, so 64 hex digits. Capitals are refused here; the caller passes its text
// through lower() first.
bool isKeyHash(const std::string& text) {
    if (text.size() != 64)
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// Changes ASCII letters only and works on its own copy, so the caller's string stays as it was.
std::string lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// The options that take a count, and the field each sets.
struct CountOption {
    const char* name;
    long long min;
    long long max;
    // A pointer to member, so one table row can name the field to set before any ServerOptions
    // object exists.
    long long ServerOptions::*field;
};

// A new count option needs a row here, a field of type long long and a line in usageText(). The
// bounds are inclusive. Where the minimum is 0, zero switches the limit off; --max-connections
// starts at 1, as it has no such setting.
constexpr CountOption countOptions[] = {
    {"--daily-limit", 0, 1'000'000'000, &ServerOptions::dailyLimit},
    {"--max-pixels", 0, 1LL << 62, &ServerOptions::maxPixels},
    {"--address-registrations", 0, 1'000'000'000, &ServerOptions::addressRegistrations},
    {"--address-uploads", 0, 1'000'000'000, &ServerOptions::addressUploads},
    {"--daily-bytes", 0, 1LL << 60, &ServerOptions::dailyBytes},
    {"--max-connections", 1, 1'000'000, &ServerOptions::maxConnections},
    {"--address-connections", 0, 1'000'000, &ServerOptions::addressConnections},
    {"--idle-timeout", 0, 86'400, &ServerOptions::idleTimeout},
};

// The pointer leads into the table, which lives as long as the program, so callers may keep it.
// Null means that the name is not a count option.
const CountOption* countOption(const std::string& name) {
    for (const CountOption& option : countOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

// Starts from a fresh Command, whose kind is invalid by default, so nothing parsed before the
// error reaches the caller.
Command invalid(std::string error) {
    Command command;
    command.error = std::move(error);
    return command;
}

} // namespace

// Works in two passes: the loop reads and checks single flags, and the tests after it check how
// they combine. The first error found ends the parsing, so the caller sees one message at a time.
Command parseCommandLine(const std::vector<std::string>& args) {
    Command command;
    command.kind = Command::Kind::serve;
    std::size_t i = 0;
    // A subcommand counts only as the very first word; without one the kind stays serve. In
    // "--data DIR block" the last word is therefore reported as unexpected.
    if (!args.empty() && args[0] == "block") {
        command.kind = Command::Kind::block;
        i = 1;
    } else if (!args.empty() && args[0] == "migrate") {
        command.kind = Command::Kind::migrate;
        i = 1;
    }

    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Returns before the checks of required options, so "--help" works alone. An error in an
        // earlier word is still reported first, and a "--help" that stands where a value is due is
        // taken as that value.
        if (arg == "--help" || arg == "-h") {
            command.kind = Command::Kind::help;
            return command;
        }
        const bool blocking = command.kind == Command::Kind::block;
        // Under block, a word without a leading "--" is the key itself and takes no value, so it
        // has to be handled before the next word is consumed below. A lone "-" passes this test as
        // well.
        if (blocking && arg.rfind("--", 0) != 0) {
            // KEY, "-", --image and --hash all fill command.key, so a filled key means that a
            // device was already named, whichever form was used.
            if (!command.key.empty())
                return invalid("block takes one key");
            command.key = arg;
            // "-": the key comes on standard input, out of the process list and shell history.
            command.blockBy = arg == "-" ? Command::BlockBy::keyFromInput : Command::BlockBy::key;
            continue;
        }
        // From here on every word needs a partner. As the last word, "--data" gives "--data needs
        // a value", while a stray "foo" gives "unexpected foo".
        if (i + 1 >= args.size())
            return invalid(arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unexpected " + arg);
        // Steps past the value, so the loop's own increment lands on the next flag. A flag given
        // twice keeps its last value, apart from the ones that name the device to block.
        const std::string& value = args[++i];
        ServerOptions& o = command.options;
        const bool serving = command.kind == Command::Kind::serve;
        // These flags describe the shared object store, which serve and migrate use. Block does
        // not accept them, so they end up as unknown options there.
        const bool clusterFlag = serving || command.kind == Command::Kind::migrate;
        if (arg == "--data") {
            o.dataDir = value;
        } else if (arg == "--database") {
            // Open to all three kinds. The text of the refusal comes from checkUri() and is passed
            // on unchanged.
            std::string error;
            if (!pg::checkUri(value, error))
                return invalid(error);
            o.database = value;
        } else if (blocking && (arg == "--image" || arg == "--hash")) {
            if (!command.key.empty())
                return invalid("block takes one key");
            // Lowered before isKeyHash() looks at it, so a hash pasted in capitals is accepted.
            command.key = lower(value);
            command.blockBy = arg == "--image" ? Command::BlockBy::image : Command::BlockBy::hash;
            if (arg == "--hash" && !isKeyHash(command.key))
                return invalid("--hash needs 64 hexadecimal digits");
            if (arg == "--image" && command.key.empty())
                return invalid("--image needs an image id");
        } else if (clusterFlag && arg == "--objects") {
            // Parsed only to refuse a malformed URL at startup; the location is dropped and the
            // text itself is stored.
            S3Objects::Location location;
            if (!S3Objects::parseUrl(value, location))
                return invalid("--objects needs s3://BUCKET or s3://BUCKET/PREFIX");
            o.objects = value;
        } else if (clusterFlag && arg == "--s3-endpoint") {
            o.s3Endpoint = value;
            while (!o.s3Endpoint.empty() && o.s3Endpoint.back() == '/')
                o.s3Endpoint.pop_back();
            if (!S3Objects::isAllowedEndpoint(o.s3Endpoint))
                return invalid("--s3-endpoint needs https://HOST[:PORT] (http only on loopback)");
        } else if (clusterFlag && arg == "--s3-region") {
            // A list of allowed characters: lower-case letters, digits and hyphens, 64 at most.
            // Capitals are refused, not converted.
            if (value.empty() || value.size() > 64 ||
                value.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") !=
                    std::string::npos)
                return invalid("--s3-region needs a region name");
            o.s3Region = value;
        } else if (serving && arg == "--listen") {
            if (!parseListen(value, o))
                return invalid("--listen needs HOST:PORT");
        } else if (serving && arg == "--cert") {
            o.certFile = value;
        } else if (serving && arg == "--key") {
            o.keyFile = value;
        } else if (serving && arg == "--public-url") {
            o.publicUrl = value;
            while (!o.publicUrl.empty() && o.publicUrl.back() == '/')
                o.publicUrl.pop_back();
            if (o.publicUrl.rfind("https://", 0) != 0 && o.publicUrl.rfind("http://", 0) != 0)
                return invalid("--public-url needs an http(s) address");
        } else if (serving && arg == "--max-bytes") {
            // The smallest value is 1, so zero cannot be used to mean "no limit" here; the largest
            // is 2^34, which is 16 GiB.
            const auto n = parseNumber<std::size_t>(value, 1, std::size_t(1) << 34);
            if (!n)
                return invalid("--max-bytes needs a positive number");
            o.maxBytes = *n;
        } else if (serving && arg == "--body-memory") {
            const auto n = parseNumber<std::size_t>(value, 1, std::size_t(1) << 40);
            if (!n)
                return invalid("--body-memory needs a positive number");
            // Whether this is large enough for --max-bytes is tested after the loop, when both
            // values are final.
            o.bodyMemory = *n;
        } else if (const CountOption* count = countOption(arg); serving && count) {
            const auto n = parseNumber<long long>(value, count->min, count->max);
            if (!n)
                return invalid(arg + " needs a number");
            // Reads as o.*(count->field): the table row chooses which member of `o` is set.
            o.*count->field = *n;
        } else if (serving && arg == "--trusted-proxy") {
            // Used only as a test: a host name is refused, and the address is stored as it was
            // typed.
            if (!ipAddressBytes(value))
                return invalid("--trusted-proxy needs an IP address");
            o.trustedProxy = value;
        } else if (serving && arg == "--key-prefix") {
            if (!isPrefix(value))
                return invalid("--key-prefix needs three letters or digits");
            o.keyPrefix = value;
        } else {
            // Also reached by a real option that the chosen kind does not take, such as --cert
            // after migrate.
            return invalid("unknown option " + arg);
        }
    }

    // Blocking touches the rows alone; a cluster keeps nothing in a folder.
    const bool blockingShared =
        command.kind == Command::Kind::block && !command.options.database.empty();
    // Rows and images both live outside the folder only when both flags are given. With --database
    // alone, serve still needs --data for its images.
    const bool clustered = !command.options.database.empty() && !command.options.objects.empty();
    if (command.options.dataDir.empty() &&
        (command.kind == Command::Kind::migrate || (!blockingShared && !clustered)))
        return invalid("--data is required");
    // The target must be a full cluster, and --data, tested just above, is the source.
    if (command.kind == Command::Kind::migrate && !clustered)
        return invalid("migrate needs --database and --objects");
    // There is no default endpoint to fall back on, so the bucket's name alone is not enough.
    if (!command.options.objects.empty() && command.options.s3Endpoint.empty())
        return invalid("--objects needs --s3-endpoint");
    // Images shared by instances whose rows are not would be served by one alone.
    if (!command.options.objects.empty() && command.options.database.empty())
        return invalid("--objects needs --database");
    // Also catches an empty word given as the key, which leaves command.key empty.
    if (command.kind == Command::Kind::block && command.key.empty())
        return invalid("block needs the device key");
    if (command.kind == Command::Kind::serve &&
        (command.options.certFile.empty() || command.options.keyFile.empty()))
        return invalid("--cert and --key are required");
    // Otherwise an image of the permitted size could never fit in the shared memory. With the
    // default of 268435456, "--max-bytes 300000000" alone is refused until --body-memory is raised
    // too.
    if (command.options.bodyMemory < command.options.maxBytes)
        return invalid("--body-memory must be at least --max-bytes");
    return command;
}

// The defaults here are typed by hand and must follow ServerOptions: 26214400 is its 25 * 1024 *
// 1024. The raw string ends at the first closing parenthesis followed by a double quote, so the
// text must not contain that pair.
std::string usageText() {
    return R"(Usage:
  tavik-upload-server --listen 127.0.0.1:8443 --cert FILE --key FILE --data DIR
                      [--public-url URL] [--max-bytes N] [--daily-limit N] [--key-prefix tvk]
                      [--max-pixels N] [--address-registrations N] [--address-uploads N]
                      [--daily-bytes N] [--trusted-proxy ADDRESS]
                      [--max-connections N] [--address-connections N] [--idle-timeout S]
                      [--body-memory N]
  tavik-upload-server block (--data DIR | --database URI) (KEY | - | --image ID | --hash HEX)
  tavik-upload-server migrate --data DIR --database URI --objects s3://BUCKET[/PREFIX]
                      --s3-endpoint URL [--s3-region NAME]
  tavik-upload-server --help

The image service of Tavik, over HTTPS.
  POST /api/register   gives a new device key
  POST /api/upload     stores a PNG (Authorization: Bearer KEY) and answers its link
  GET  /i/ID.png       serves a stored image

Options:
  --listen HOST:PORT   address to listen on (default 127.0.0.1:8443; port 0 picks a free one)
  --cert FILE          PEM certificate chain of the server
  --key FILE           PEM private key of the server
  --data DIR           folder for the database and the images (created if missing)
  --objects s3://BUCKET[/PREFIX]
                       with --database: keep the images in that S3 bucket instead, shared
                       by every instance, and no --data is needed. The keys come from
                       AWS_ACCESS_KEY_ID and AWS_SECRET_ACCESS_KEY
  --s3-endpoint URL    the object store (https; http only on loopback), path-style
  --s3-region NAME     its region, for the signatures (default us-east-1)
  --database URI       keep the rows in PostgreSQL instead (postgresql://USER@HOST:PORT/DB),
                       shared by every instance; --data then holds the images only. The
                       password comes from PGPASSWORD or ~/.pgpass, never the URI
  --public-url URL     start of the links handed out (default https://HOST:PORT);
                       links are URL/i/ID.png
  --max-bytes N        largest accepted image in bytes (default 26214400)
  --body-memory N      bytes of images being received that all connections together may
                       hold (default 268435456); an upload past it is answered 503
  --daily-limit N      uploads per device and UTC day (default 500; 0: no limit)
  --key-prefix ABC     three-character start of every device key (default tvk)
  --max-pixels N       largest accepted width x height (default 100000000; 0: no cap)
  --address-registrations N
                       device keys one client address may get per hour (default 10;
                       0: no limit); IPv6 addresses count by their /64
  --address-uploads N  uploads one client address may make per hour (default 120; 0: no limit)
  --daily-bytes N      bytes all devices together may store per UTC day
                       (default 2147483648; 0: no limit)
  --trusted-proxy ADDRESS
                       the reverse proxy's address; for its connections the client address
                       is the last one in X-Forwarded-For
  --max-connections N  open connections of all clients together (default 1000), at most half
                       the open-file limit; more are closed at once
  --address-connections N
                       open connections from one client address (default 32; 0: no limit;
                       off with --trusted-proxy, whose connections all come from the proxy)
  --idle-timeout S     seconds a connection may stay silent, before or within a request,
                       before it is closed (default 15; 0: no limit)
A limit that is reached is answered with 429.

block --data DIR KEY         refuses every later upload made with that device key
block --data DIR -           the same, reading the key from standard input
block --data DIR --image ID  blocks the device that uploaded the image ID
block --data DIR --hash HEX  blocks the device whose key has that SHA-256 (the
                             key_hash column of the database)
block --database URI ...     the same, for every instance that shares the database

migrate copies the devices and images of the service in --data into the database
and the bucket; the folder is only read. Each image is read back before its row is
made, so it may be run again after an interruption, and copies only what is missing.
)";
}
