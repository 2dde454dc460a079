// SPDX-License-Identifier: GPL-3.0-or-later
// The client's reading of the service's answers: any status with any body
// gives a link only for a 200 whose JSON names a usable one, and otherwise the
// error kind that status stands for.

#include "FuzzCheck.h"
#include "FuzzInput.h"

#include "upload/Responses.h"
#include "upload/Uploader.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

UploadError::Kind expectedKind(int status) {
    switch (status) {
    case 200:
        return UploadError::Kind::badResponse;
    case 403:
        return UploadError::Kind::blocked;
    case 413:
        return UploadError::Kind::tooLarge;
    case 429:
        return UploadError::Kind::dailyLimit;
    default:
        return UploadError::Kind::server;
    }
}

void checkUploadAnswer(const Uploader::Answer& answer) {
    const UploadResult result = Uploader::mapUploadAnswer(answer);
    if (result.ok()) {
        FUZZ_CHECK(answer.status == 200);
        const std::optional<UploadResponse> response = UploadResponse::decode(answer.body);
        FUZZ_CHECK(response.has_value());
        const QUrl& link = result.value();
        FUZZ_CHECK(link == QUrl(response->url, QUrl::StrictMode));
        FUZZ_CHECK(link.isValid() && !link.host().isEmpty());
        FUZZ_CHECK(link.scheme() == QLatin1String("https") ||
                   link.scheme() == QLatin1String("http"));
        return;
    }
    const UploadError& error = result.error();
    FUZZ_CHECK(error.kind() == expectedKind(answer.status));
    if (error.kind() == UploadError::Kind::server)
        FUZZ_CHECK(error.status() == answer.status);
    FUZZ_CHECK(!error.description().isEmpty());
    FUZZ_CHECK(!Uploader::fallbackMessage(error).isEmpty());
}

// Whatever key a registration answer carries comes back the same from an
// answer written around it.
void checkRegisterAnswer(const QByteArray& body) {
    const std::optional<RegisterResponse> response = RegisterResponse::decode(body);
    if (!response)
        return;
    const QByteArray again =
        QJsonDocument(QJsonObject{{QStringLiteral("key"), response->key}}).toJson();
    const std::optional<RegisterResponse> decoded = RegisterResponse::decode(again);
    FUZZ_CHECK(decoded.has_value() && decoded->key == response->key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput input(data, size);
    // -1 (no HTTP answer) to 698, two bytes so that every status is reachable.
    const int status = (input.byte() << 8 | input.byte()) % 700 - 1;
    const QByteArray body = input.rest();
    checkUploadAnswer({status, body});
    checkRegisterAnswer(body);
    return 0;
}
