// SPDX-License-Identifier: GPL-3.0-or-later
#include "upload/Uploader.h"

#include <QTest>

using Kind = UploadError::Kind;

// How each answer of the service reads, without a network.
class TestUploadAnswers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row is one answer and what must become of it. An empty `link` marks an error row, and
    // only then are the last three columns compared.
    void statusesMapToOutcomes_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("link"); // empty when the outcome is an error
        // The enum travels as an int, which also lets the success row carry a plain 0.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("fallback");
        // A body with a good link. The 403, 500 and 201 rows reuse it to show that the link
        // doesn't count unless the status is 200. The `extra` member checks that unknown members
        // are tolerated.
        const QByteArray ok =
            "{\"id\": \"x\", \"url\": \"https://img.example/i/x.png\", \"extra\": 1}";
        QTest::newRow("200 with id and url")
            << 200 << ok << "https://img.example/i/x.png" << 0 << ""
            << "";
        QTest::newRow("403") << 403 << ok << "" << int(Kind::blocked)
                             << "Uploads are blocked for this computer"
                             << "Uploads are blocked for this computer — image copied instead";
        QTest::newRow("413") << 413 << QByteArray() << "" << int(Kind::tooLarge)
                             << "Image is too large to upload"
                             << "Too large to upload — image copied instead";
        QTest::newRow("429") << 429 << QByteArray() << "" << int(Kind::dailyLimit)
                             << "Daily upload limit reached"
                             << "Daily upload limit reached — image copied instead";
        // At this point a 401 is an ordinary server error, with no kind or wording of its own.
        QTest::newRow("401 after the re-registration")
            << 401 << QByteArray() << "" << int(Kind::server) << "Upload failed (HTTP 401)"
            << "Upload failed — image copied instead";
        QTest::newRow("500") << 500 << ok << "" << int(Kind::server) << "Upload failed (HTTP 500)"
                             << "Upload failed — image copied instead";
        // Success means exactly 200, not any 2xx status, even when the body holds a usable link.
        QTest::newRow("201 is not 200")
            << 201 << ok << "" << int(Kind::server) << "Upload failed (HTTP 201)"
            << "Upload failed — image copied instead";
        // The number goes into the description unchanged, minus sign included.
        QTest::newRow("not HTTP") << -1 << QByteArray() << "" << int(Kind::server)
                                  << "Upload failed (HTTP -1)"
                                  << "Upload failed — image copied instead";
        // This body parses and has both members; the space in the url alone makes it a bad link.
        QTest::newRow("200 with a url with spaces")
            << 200 << QByteArray("{\"id\": \"x\", \"url\": \"https://img.example/a b.png\"}") << ""
            << int(Kind::badResponse) << "Server returned a bad link"
            << "Upload failed — image copied instead";
        QTest::newRow("200 without url") << 200 << QByteArray(R"({"id": "x"})") << ""
                                         << int(Kind::badResponse) << "Server returned a bad link"
                                         << "Upload failed — image copied instead";
        // Valid JSON, but not an object, so it has no members to look up. It must end as a bad
        // response just like a missing url.
        QTest::newRow("200 with a JSON array")
            << 200 << QByteArray("[1, 2]") << "" << int(Kind::badResponse)
            << "Server returned a bad link"
            << "Upload failed — image copied instead";
    }
    void statusesMapToOutcomes() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, link);
        QFETCH(int, kind);
        QFETCH(QString, description);
        QFETCH(QString, fallback);

        const UploadResult result = Uploader::mapUploadAnswer({status, body});

        // Compared first, because a failed QCOMPARE leaves the function: a wrong outcome never
        // gets as far as value() or error() below.
        QCOMPARE(result.ok(), !link.isEmpty());
        if (result.ok()) {
            QCOMPARE(result.value(), QUrl(link));
            return;
        }
        QCOMPARE(int(result.error().kind()), kind);
        QCOMPARE(result.error().description(), description);
        // The two texts are checked separately since they differ in detail. For a 500 the
        // description names the status, while the fallback message only says that the upload
        // failed and the image was copied.
        QCOMPARE(Uploader::fallbackMessage(result.error()), fallback);
    }

    // A failure below HTTP has no status to map, so the error is built directly from Qt's code and
    // text. Both must come back unchanged, while the fallback message leaves out the host name and
    // uses the same general wording as a server error.
    void transportErrorsKeepQtsText() {
        const UploadError error = UploadError::transport(
            QNetworkReply::HostNotFoundError, QStringLiteral("Host upload.example not found"));
        QCOMPARE(error.networkError(), QNetworkReply::HostNotFoundError);
        QCOMPARE(error.description(), QStringLiteral("Host upload.example not found"));
        QCOMPARE(Uploader::fallbackMessage(error),
                 QStringLiteral("Upload failed — image copied instead"));
    }
};

// Creates a QCoreApplication rather than a GUI one, so these tests run without a display.
QTEST_GUILESS_MAIN(TestUploadAnswers)
#include "test_upload_answers.moc"
