#include "settings/SettingsStore.h"
#include "sync/AccountSettings.h"
#include "sync/CalendarData.h"
#include "sync/DavError.h"
#include "sync/DavXml.h"
#include "sync/RetrySchedule.h"
#include "sync/ServerAddress.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

// The sync's plain rules: reading what servers answer (in the many shapes they write it), the XML sent
// to them, which addresses may be used, when to try again, and what the settings keep of an account.
class TestSyncRules : public QObject
{
    Q_OBJECT

private slots:
    void multistatusIsReadWhateverThePrefixesAndOrder()
    {
        // Radicale's shape (default namespace, status after prop) and Xandikos' (ns0 prefixes, status
        // first), with a property the server did not find, which must not read as an empty value.
        const QByteArray answer =
            "<?xml version='1.0'?>\n<multistatus xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
            "<response><href>/alice/</href><propstat><prop><current-user-principal><href>/alice/</href>"
            "</current-user-principal><resourcetype><collection/><principal/></resourcetype></prop>"
            "<status>HTTP/1.1 200 OK</status></propstat><propstat><prop><C:calendar-home-set><href>/bogus/"
            "</href></C:calendar-home-set><displayname>Bogus</displayname></prop><status>HTTP/1.1 404 Not "
            "Found"
            "</status></propstat></response>"
            "<response><href>/alice/work/</href><propstat><status>HTTP/1.1 200 OK</status><prop>"
            "<displayname> Work &amp; more "
            "</displayname><resourcetype><collection/><C:calendar/></resourcetype>"
            "<C:supported-calendar-component-set><C:comp name=\"vevent\"/><C:comp name=\"VTODO\"/>"
            "</C:supported-calendar-component-set><getetag>\"e1\"</getetag><sync-token>http://t/1</"
            "sync-token>"
            "<supported-report-set><supported-report><report><sync-collection/></report></supported-report>"
            "<supported-report><report><C:calendar-multiget/></report></supported-report></"
            "supported-report-set>"
            "<C:calendar-data><![CDATA[BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n]]></C:calendar-data>"
            "<unknown xmlns=\"urn:x\"><deep><deeper/></deep></unknown></prop></propstat></response>"
            "<response><href>/alice/work/gone.ics</href><status>HTTP/1.1 404 Not Found</status></response>"
            "<sync-token>http://t/2</sync-token></multistatus>";
        QString why;
        const auto status = DavXml::readMultistatus(answer, &why);
        QVERIFY2(status, qPrintable(why));
        QCOMPARE(status->responses.size(), 3);
        QCOMPARE(status->syncToken, QStringLiteral("http://t/2"));

        const DavResource& principal = status->responses.at(0);
        QCOMPARE(principal.currentUserPrincipal, QStringLiteral("/alice/"));
        QVERIFY(principal.calendarHomeSet.isEmpty());
        QVERIFY(principal.displayName.isEmpty());
        QVERIFY(principal.isCollection && !principal.isCalendar);

        const DavResource& work = status->responses.at(1);
        QCOMPARE(work.displayName, QStringLiteral("Work & more"));
        QVERIFY(work.isCalendar && work.hasComponentSet);
        QCOMPARE(work.components, (QStringList{"VEVENT", "VTODO"}));
        QCOMPARE(work.etag, QStringLiteral("\"e1\""));
        QCOMPARE(work.syncToken, QStringLiteral("http://t/1"));
        QCOMPARE(work.supportedReports, (QStringList{"sync-collection", "calendar-multiget"}));
        QVERIFY(work.hasCalendarData);
        // XML reads every line end as a line feed, which libical takes as well.
        QCOMPARE(work.calendarData, QByteArray("BEGIN:VCALENDAR\nEND:VCALENDAR\n"));

        QCOMPARE(status->responses.at(2).status, 404);
        QVERIFY(!status->responses.at(2).hasCalendarData);
    }

    void nonsenseAnswersAreRefusedWithAReason()
    {
        for (const QByteArray& body :
             {QByteArray(), QByteArray("<html><body>Login</body></html>"), QByteArray("not xml at all"),
              QByteArray("<multistatus><response/></multistatus>"), // no DAV: namespace
              QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a</d:href>")}) {
            QString why;
            QVERIFY2(!DavXml::readMultistatus(body, &why), body.constData());
            QVERIFY(!why.isEmpty());
        }
    }

    void requestBodiesEscapeWhatTheyCarry()
    {
        const QByteArray multiget = DavXml::calendarMultiget({"/cal/a&b.ics", "/cal/<c>.ics"});
        const QByteArray sync = DavXml::syncCollection(QStringLiteral("http://t/1?a=1&b=<2>"));
        for (const QByteArray& body :
             {multiget, sync, DavXml::calendarQueryEvents(), DavXml::propfindCalendars()}) {
            QXmlStreamReader xml(body);
            while (!xml.atEnd())
                xml.readNext();
            QVERIFY2(!xml.hasError(), body.constData());
        }
        QVERIFY(multiget.contains("/cal/a&amp;b.ics"));
        QVERIFY(sync.contains("a=1&amp;b=&lt;2"));
        QVERIFY(sync.contains("<d:sync-level>1</d:sync-level>"));
    }

    void addressesThatMayBeUsed()
    {
        QCOMPARE(ServerAddress::fromUserText(QStringLiteral(" cal.example.org/dav ")),
                 QUrl(QStringLiteral("https://cal.example.org/dav")));
        QVERIFY(ServerAddress::refusal(QUrl(QStringLiteral("https://cal.example.org/"))).isEmpty());
        for (const char* loopback :
             {"http://127.0.0.1:5232/", "http://127.8.9.1/", "http://localhost:80/", "http://[::1]:8/"})
            QVERIFY2(ServerAddress::refusal(QUrl(QString::fromLatin1(loopback))).isEmpty(), loopback);
        for (const char* refused :
             {"http://cal.example.org/", "http://10.0.0.2/", "http://127.0.0.1.example.org/",
              "ftp://127.0.0.1/", "https://alice:secret@cal.example.org/", "https:///nohost"}) {
            const QString why = ServerAddress::refusal(QUrl(QString::fromLatin1(refused)));
            QVERIFY2(!why.isEmpty(), refused);
            QVERIFY2(!why.contains(QLatin1String("secret")), qPrintable(why));
        }
        QVERIFY(ServerAddress::sameFingerprint(QStringLiteral("AB:cd:01"), QStringLiteral("abcd01")));
        QVERIFY(!ServerAddress::sameFingerprint(QStringLiteral("AB:CD:01"), QStringLiteral("AB:CD:02")));
        QVERIFY(!ServerAddress::sameFingerprint(QString(), QString()));
    }

    void statusesAndTheRetrySchedule()
    {
        using K = DavError::Kind;
        QCOMPARE(DavError::fromStatus(207, "x").kind(), K::None);
        QCOMPARE(DavError::fromStatus(401, "x").kind(), K::Unauthorized);
        QCOMPARE(DavError::fromStatus(403, "x").kind(), K::Forbidden);
        QCOMPARE(DavError::fromStatus(410, "x").kind(), K::NotFound);
        QCOMPARE(DavError::fromStatus(412, "x").kind(), K::Conflict);
        QCOMPARE(DavError::fromStatus(503, "x").kind(), K::ServerError);
        QVERIFY(DavError::fromStatus(503, "x").worthRetrying());
        QVERIFY(DavError::fromStatus(429, "x").worthRetrying());
        QVERIFY(!DavError::fromStatus(400, "x").worthRetrying());

        RetrySchedule retry(1000, 5000);
        const DavError down(K::Connection, QStringLiteral("down"));
        QCOMPARE(retry.failed(down), 1000);
        QCOMPARE(retry.failed(down), 2000);
        QCOMPARE(retry.failed(down), 4000);
        QCOMPARE(retry.failed(down), 5000);
        for (int i = 0; i < 100; ++i)
            QCOMPARE(retry.failed(down), 5000);
        QCOMPARE(retry.failed(DavError::fromStatus(401, "x")), -1);
        retry.succeeded();
        QCOMPARE(retry.failures(), 0);
        QCOMPARE(retry.failed(DavError(K::Timeout, QStringLiteral("slow"))), 1000);
    }

    void calendarDataIsLookedAtThroughLibical()
    {
        QString why;
        QCOMPARE(CalendarData::eventUid("BEGIN:VCALENDAR\r\nVERSION:2.0\r\nBEGIN:VEVENT\r\nUID:a b@c\r\n"
                                        "DTSTART:20260101T100000\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n",
                                        &why),
                 QStringLiteral("a b@c"));
        for (const QByteArray& data :
             {QByteArray("<html/>"),
              QByteArray("BEGIN:VCALENDAR\r\nBEGIN:VTODO\r\nUID:t\r\nEND:VTODO\r\nEND:VCALENDAR\r\n"),
              QByteArray(
                  "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:no uid\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n")}) {
            why.clear();
            QVERIFY(CalendarData::eventUid(data, &why).isEmpty());
            QVERIFY(!why.isEmpty());
        }
    }

    void theAccountKeepsNoPasswordAndSaneIntervals()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Zentravio.conf"));
        {
            SettingsStore settings(path);
            AccountSettings account;
            account.server = QStringLiteral("https://cal.example.org/dav/");
            account.user = QStringLiteral("alice");
            account.calendarUrl = QUrl(QStringLiteral("https://cal.example.org/dav/alice/work/"));
            account.calendarName = QStringLiteral("Work");
            account.intervalMinutes = 5;
            QVERIFY(account.save(settings));
            // Kept for the whole origin, and found under the name an earlier version gave it.
            QCOMPARE(account.passwordKey(), QStringLiteral("https://alice@cal.example.org:443"));
            QCOMPARE(AccountSettings::formerPasswordKey(account.passwordKey()),
                     QStringLiteral("alice@cal.example.org"));
            const AccountSettings read = AccountSettings::load(settings);
            QVERIFY(read.isSet());
            QCOMPARE(read.calendarUrl, account.calendarUrl);
            QCOMPARE(read.calendarName, QStringLiteral("Work"));
            QCOMPARE(read.intervalMinutes, 5);

            QVERIFY(settings.SaveString(QStringLiteral("Account"), QStringLiteral("SyncMinutes"),
                                        QStringLiteral("0")));
            QCOMPARE(AccountSettings::load(settings).intervalMinutes, AccountSettings::DefaultInterval);
            QVERIFY(AccountSettings::clear(settings));
            QVERIFY(!AccountSettings::load(settings).isSet());
        }
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().toLower().contains("password"));
    }
};

QTEST_GUILESS_MAIN(TestSyncRules)
#include "TestSyncRules.moc"
