#include "StoreFixture.h"
#include "model/AtomicFile.h"
#include "store/StoreLock.h"
#include "store/SupportDirectory.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

mode_t mode_of(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// Every test here runs under the umask it asks for, the previous one restored.
class PrivateData : public StoreFixture {
protected:
    void TearDown() override { ::umask(previous_umask); }
    mode_t previous_umask = ::umask(0);
};

TEST_F(PrivateData, folders_and_data_files_are_the_users_alone_whatever_the_umask)
{
    const QString nested = folder.file(u"nested"_s); // two folders to make
    auto opened = TessaryStore::open(services.environment(nested));
    ASSERT_TRUE(opened) << opened.error().toStdString();
    store = std::move(opened).value();
    EXPECT_FALSE(store->support_directory_warning());
    const QUuid id = add(u"https://user:secret@example.com/health"_s);
    store->record_measurement(id, sample_measurement(clock.now()));
    store->remove_domain(id); // writes every data file
    store.reset();            // once the history's writes are done
    EXPECT_EQ(mode_of(folder.path()), 0700u);
    EXPECT_EQ(mode_of(nested), 0700u);
    const QStringList files = QDir(nested).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files.size(), 6) << files.join(u' ').toStdString();
    for (const QString& name : files)
        EXPECT_EQ(mode_of(nested + u'/' + name), 0600u) << name.toStdString();
}

TEST_F(PrivateData, a_file_the_user_saves_follows_the_umask_and_not_the_replaced_file)
{
    for (const mode_t umask : {mode_t(0), mode_t(027)}) {
        ::umask(umask);
        folder.write(u"export.csv"_s, "old");
        ::chmod(QFile::encodeName(folder.file(u"export.csv"_s)).constData(), 04777);
        EXPECT_FALSE(
            AtomicFile::write(folder.file(u"export.csv"_s), "new", PrivateFile::saved_file_mode()));
        EXPECT_EQ(mode_of(folder.file(u"export.csv"_s)), 0644u & ~umask);
        EXPECT_FALSE(AtomicFile::write(folder.file(u"data.json"_s), "new"));
        EXPECT_EQ(mode_of(folder.file(u"data.json"_s)), 0600u);
        EXPECT_EQ(folder.read(u"export.csv"_s), "new");
        EXPECT_EQ(folder.entries(), (QStringList{u"data.json"_s, u"export.csv"_s}));
    }
}

// An existing folder: another user's is refused before anything is written; one
// that others can write in is used with a warning; what an older version left
// readable is narrowed.
TEST_F(PrivateData, a_folder_is_refused_when_another_users_and_warned_about_when_others_write)
{
    // clang-format off
    const struct { mode_t mode; uid_t user; const char* refusal; const char* warning; } cases[] = {
        {0700, ::geteuid(), nullptr, nullptr}, {0755, ::geteuid(), nullptr, nullptr},
        {0770, ::geteuid(), nullptr, "(mode 770)"}, {01703, ::geteuid(), nullptr, "(mode 1703)"},
        {0700, ::geteuid() + 1, "belongs to another user", nullptr}};
    // clang-format on
    const auto says = [](const std::optional<QString>& text, const char* part) {
        return part == nullptr ? !text : text && text->contains(QLatin1String(part));
    };
    for (const auto& c : cases) {
        DataFolder folder;
        folder.write(u"domains.json"_s, "[]");
        ::chmod(QFile::encodeName(folder.file(u"domains.json"_s)).constData(), 04666);
        ::chmod(QFile::encodeName(folder.path()).constData(), c.mode);
        auto environment = services.environment(folder.path());
        environment.user = c.user;
        const auto opened = TessaryStore::open(environment);
        EXPECT_TRUE(says(opened ? std::nullopt : std::optional(opened.error()), c.refusal));
        EXPECT_TRUE(
            says(opened ? (*opened)->support_directory_warning() : std::nullopt, c.warning));
        EXPECT_EQ(folder.entries().size(), opened ? 3 : 1) << c.mode; // the lock, the profiles
        EXPECT_EQ(mode_of(folder.file(u"domains.json"_s)), opened ? 0600u : 04666u) << c.mode;
    }
}

// What a planted lock file points at is never written; the lock is refused.
TEST(StoreLockFile, a_link_another_file_type_or_another_users_file_is_refused)
{
    // clang-format off
    const struct { const char* name; std::function<void(const DataFolder&)> plant; uid_t user; const char* message; } cases[] = {
        {"link", [](const DataFolder& f) { QFile::link(f.file(u"victim"_s), f.file(u"tessary.lock"_s)); }, ::geteuid(), "is a symbolic link"},
        {"dangling link", [](const DataFolder& f) { QFile::link(f.file(u"missing"_s), f.file(u"tessary.lock"_s)); }, ::geteuid(), "is a symbolic link"},
        {"fifo", [](const DataFolder& f) { ::mkfifo(QFile::encodeName(f.file(u"tessary.lock"_s)).constData(), 0600); }, ::geteuid(), "is not a regular file"},
        {"folder", [](const DataFolder& f) { QDir().mkpath(f.file(u"tessary.lock"_s)); }, ::geteuid(), "is not a regular file"},
        {"another user's", [](const DataFolder& f) { f.write(u"tessary.lock"_s, ""); }, ::geteuid() + 1, "belongs to another user"}};
    // clang-format on
    for (const auto& c : cases) {
        DataFolder folder;
        folder.write(u"victim"_s, "precious");
        c.plant(folder);
        const auto lock = StoreLock::acquire(folder.path(), u"test"_s, c.user);
        ASSERT_FALSE(lock) << c.name;
        EXPECT_TRUE(lock.error().contains(QLatin1String(c.message))) << lock.error().toStdString();
        EXPECT_EQ(folder.read(u"victim"_s), "precious");
        EXPECT_FALSE(folder.exists(u"missing"_s));
    }
}

// A process that is gone cannot hold the lock: whoever does is not named after it.
TEST(StoreLockHolder, is_named_only_while_a_running_tessary)
{
    const qint64 running = 4242;
    const auto is_tessary = [&](qint64 pid) { return pid == running; };
    const std::pair<QByteArray, QString> cases[] = {
        {"4242\ntessary add\n", u"tessary add (process 4242)"_s},
        {"4242\n", u"process 4242"_s},
        {"4243\ntessary add\n", u"another process"_s},
        {"-4242\ntessary add\n", u"another process"_s},
        {"tessary add\n", u"another process"_s},
        {"", u"another process"_s}};
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(StoreLock::describe_holder(text, is_tessary), expected) << text.constData();

    // This test program is a running process of its own name; no process has
    // this id; init is something else.
    EXPECT_TRUE(StoreLock::is_running_tessary(QCoreApplication::applicationPid()));
    EXPECT_FALSE(StoreLock::is_running_tessary(0x7ffffffe));
    EXPECT_FALSE(StoreLock::is_running_tessary(1));

    // Held by a descriptor of someone else's, the file naming a process long gone.
    DataFolder folder;
    folder.write(u"tessary.lock"_s, "2147483646\ntessary add\n");
    const int holder =
        ::open(QFile::encodeName(folder.file(u"tessary.lock"_s)).constData(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const auto refused = StoreLock::acquire(folder.path(), u"test"_s);
    ::close(holder);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().contains(u"is in use by another process."_s))
        << refused.error().toStdString();
}

} // namespace
