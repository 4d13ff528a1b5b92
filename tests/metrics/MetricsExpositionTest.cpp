#include "metrics/MetricsExposition.h"

#include "MeasurementFactory.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <functional>

namespace {

MonitoredDomain domain(const char* url_string, QList<DomainMeasurement> newest_first,
                       bool archived = false)
{
    MonitoredDomain d;
    d.id = QUuid::createUuid();
    d.url_string = QString::fromUtf8(url_string);
    d.measurements = std::move(newest_first);
    d.is_archived = archived;
    d.refresh_statistics();
    return d;
}

// Every kind of measurement with the newest one fully timed; a URL that needs
// escaping; a domain never measured; one with local network issues only; an
// archived one, left out.
QList<MonitoredDomain> known_domains()
{
    DomainMeasurement newest = successful(0.2125, 600);
    newest.dns_time = 0.012;
    newest.connect_time = 0.0305;
    newest.ssl_time = 0.061;
    newest.ttfb_time = 0.18;
    newest.certificate_expires_at = QDateTime(QDate(2025, 4, 30), QTime(23, 59, 59), Qt::UTC);
    DomainMeasurement older_certificate = successful(0.05, 420);
    older_certificate.certificate_expires_at = test_epoch().addDays(10);
    DomainMeasurement server_error = successful(1.25, 300, 503);
    server_error.error_message = QStringLiteral("The server answered 503.");
    return {
        domain("https://example.com/",
               {newest, local_issue(4.0, 540), successful(0.7, 480), older_certificate,
                failed(15.0, 360), server_error, successful(0.1, 240), successful(12.0, 0)}),
        domain("https://odd.example.net/a\"b\\c", {failed(15.0, 60), successful(2.5, 0, 301)}),
        domain("https://new.example.org/", {}),
        domain("http://slow-home.example/", {local_issue(2.0, 0)}),
        domain("https://archived.example/", {successful(0.3)}, true),
    };
}

// URLs with secrets, two of them alike once these are hidden.
QList<MonitoredDomain> secret_domains()
{
    return {domain("https://user:s3cret@example.com/health?token=abc123#x", {successful(0.2)}),
            domain("https://other:pa55@example.com/health?token=def456", {failed(0.3)}),
            domain("https://u:p@[::1]:8443/", {})};
}

TEST(MetricsExposition, labels_hide_secrets_and_keep_domains_made_alike_apart)
{
    const QList<MonitoredDomain> domains = secret_domains();
    const QByteArray text = MetricsExposition().render(domains);
    for (const char* secret : {"user", "s3cret", "abc123", "other", "pa55", "def456", "u:p"})
        EXPECT_FALSE(text.contains(secret)) << secret;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(text.contains(
            "\ntessary_up{domain=\"example.com\",url=\"https://example.com/health?token=\u2026\","
            "id=\"" +
            domains[i].id.toString(QUuid::WithoutBraces).toUpper().toUtf8() + "\"} " +
            QByteArray::number(1 - i) + '\n'))
            << text.constData();
    EXPECT_TRUE(text.contains(
        "\ntessary_measurements_total{domain=\"::1\",url=\"https://[::1]:8443/\"} 0\n"));
}

TEST(MetricsExposition, known_store_matches_the_golden_text)
{
    QFile golden(QStringLiteral(TESSARY_TEST_DATA_DIR "/metrics/known_store.prom"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(MetricsExposition().render(known_domains()).toStdString(),
              golden.readAll().toStdString());
}

TEST(MetricsExposition, passes_promtool)
{
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus)";
    QProcess check;
    check.start(promtool, {QStringLiteral("check"), QStringLiteral("metrics")});
    check.write(MetricsExposition().render(known_domains() + secret_domains()));
    check.closeWriteChannel();
    ASSERT_TRUE(check.waitForFinished(30'000));
    const QByteArray problems = check.readAllStandardOutput() + check.readAllStandardError();
    EXPECT_EQ(check.exitCode(), 0) << problems.constData();
    EXPECT_TRUE(problems.trimmed().isEmpty()) << problems.constData();
}

// Whatever happened to the domains between two scrapes, the kept tallies give the
// same text as counting everything afresh.
TEST(MetricsExposition, kept_tallies_equal_a_fresh_count_after_any_change)
{
    using Domains = QList<MonitoredDomain>;
    // clang-format off
    const std::pair<const char*, std::function<void(Domains&)>> changes[] = {
        {"one new measurement", [](Domains& ds) { ds[0].measurements.prepend(failed(15.0, 660)); }},
        {"two new, failed then fine", [](Domains& ds) { ds[0].measurements = QList{successful(0.3, 720), failed(15.0, 660)} + ds[0].measurements; }},
        {"history cleared", [](Domains& ds) { ds[0].measurements.clear(); }},
        {"reloaded, same length", [](Domains& ds) { ds[1].measurements = {successful(0.9, 60), successful(0.9)}; }},
        {"domain removed", [](Domains& ds) { ds.removeAt(0); }},
        {"domain archived", [](Domains& ds) { ds[0].is_archived = true; }},
        {"url edited", [](Domains& ds) { ds[0].url_string = QStringLiteral("https://www.example.com/"); }},
        {"domain added", [](Domains& ds) { ds.append(domain("https://added.example/", {failed(0.01)})); }},
        {"alike domain added", [](Domains& ds) { ds.append(domain("https://u:p@example.com/", {})); }}};
    // clang-format on
    for (const auto& [name, apply] : changes) {
        SCOPED_TRACE(name);
        Domains domains = known_domains();
        MetricsExposition kept;
        const QByteArray before = kept.render(domains);
        apply(domains);
        for (MonitoredDomain& d : domains)
            d.refresh_statistics();
        const QByteArray after = kept.render(domains);
        EXPECT_NE(after, before);
        EXPECT_EQ(after.toStdString(), MetricsExposition().render(domains).toStdString());
    }
}

} // namespace
