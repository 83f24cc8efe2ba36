// The stand-in's accounts from files: what it reads, what it refuses, and
// that a refusal never quotes the password.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "account_file.h"
#include "sim/temp_dir.h"
#include "stand_in_args.h"

namespace {

using quorvane::TempDir;
using quorvane::standin::parse_stand_in_args;
using quorvane::standin::read_account_file;

// The password value holds a space and a second '=', so a reader that split on every '=' or
// stopped at whitespace would fail the first test's check that the password comes back as "a
// pass=word".
const std::string kGood = "token=tok-1\nsalt=c2FsdA==\npassword=a pass=word\n";

// The std::ofstream temporary is destroyed at the end of its statement, so the text is flushed and
// the file closed before chmod sets the mode the test asks for. The default 0600 is the owner
// read/write mode the reader accepts.
std::filesystem::path write_file(const TempDir& dir, const std::string& name, const std::string& text,
                                 mode_t mode = 0600) {
    const auto file = dir.path() / name;
    std::ofstream(file) << text;
    ::chmod(file.c_str(), mode);
    return file;
}

// parse_stand_in_args takes argc/argv as main does, so the program name is put in front as
// argv[0]. The pointers stay valid because words, a by-value copy, outlives the call.
std::expected<quorvane::standin::StandInArgs, std::string> parse(std::vector<std::string> words) {
    words.insert(words.begin(), "quorvane-stand-in");
    std::vector<const char*> argv;
    for (const auto& w : words) argv.push_back(w.c_str());
    return parse_stand_in_args(static_cast<int>(argv.size()), argv.data());
}

TEST(StandInAccountFile, ReadsTheThreeLinesInAnyOrderWithThePasswordWhole) {
    TempDir dir;
    // The second text reorders the keys, adds an empty line and drops the final newline, so it
    // shows that order, blank lines and an unterminated last line are all accepted.
    for (const std::string& text : {kGood, std::string("password=a pass=word\n\ntoken=tok-1\nsalt=c2FsdA==")}) {
        const auto account = read_account_file(write_file(dir, "account", text));
        ASSERT_TRUE(account) << account.error();
        EXPECT_EQ(account->token, "tok-1");
        EXPECT_EQ(account->salt_b64, "c2FsdA==");
        EXPECT_EQ(account->password, "a pass=word");
    }
}

TEST(StandInAccountFile, OnlyAFileItsOwnerAloneCanReachIsRead) {
    TempDir dir;
    EXPECT_TRUE(read_account_file(write_file(dir, "owner-read-only", kGood, 0400)));
    // Each mode adds one or two group or other bits to 0600 (0640 group read, 0602 other write,
    // and so on). Every one must be refused with a hint naming "chmod 600"; std::oct prints the
    // failing mode in octal.
    for (const mode_t mode : {0640, 0604, 0620, 0602, 0660, 0644, 0610}) {
        const auto account = read_account_file(write_file(dir, "open-" + std::to_string(mode), kGood, mode));
        ASSERT_FALSE(account) << std::oct << mode;
        EXPECT_NE(account.error().find("chmod 600"), std::string::npos) << account.error();
    }

    // The link points at a file whose 0600 mode would be accepted, and the fifo is made 0600 too,
    // so each refusal below can only come from the kind of path and not from its mode.
    const auto good = write_file(dir, "good", kGood);
    std::filesystem::create_symlink(good, dir.path() / "link");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0600), 0);
    struct Case {
        std::filesystem::path file;
        std::string error;
    };
    const Case refused[] = {
        {dir.path() / "link", "is a symbolic link"},
        {dir.path() / "fifo", "is not a regular file"},
        {dir.path(), "is not a regular file"},
        {dir.path() / "missing", "cannot open"},
    };
    for (const auto& c : refused) {
        const auto account = read_account_file(c.file);
        ASSERT_FALSE(account) << c.file;
        EXPECT_NE(account.error().find(c.error), std::string::npos) << account.error();
    }
}

// Every password that does appear starts with "secret-", so the last check proves that no error
// message echoes the file's contents. The "Password=" case shows that keys are case-sensitive, and
// an empty "password=" counts as no password.
TEST(StandInAccountFile, MalformedContentIsRefusedWithoutQuotingIt) {
    TempDir dir;
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"token=t\nsalt=c2FsdA==\n", "has no password="},
        {"token=t\nsalt=c2FsdA==\npassword=\n", "has no password="},
        {"salt=c2FsdA==\npassword=secret-1\n", "has no token="},
        {"token=t\nsalt=c2FsdA\npassword=secret-1\n", "salt is not standard Base64"},
        {"token=t\nsalt=c2FsdA==\npassword=secret-1\npassword=secret-2\n", "password= twice"},
        {"token=t\nsalt=c2FsdA==\nsecret-1\n", "line 3: wants token=, salt= or password="},
        {"token=t\nsalt=c2FsdA==\nPassword=secret-1\n", "line 3: wants"},
    };
    for (const auto& c : cases) {
        const auto account = read_account_file(write_file(dir, "account", c.text));
        ASSERT_FALSE(account) << c.text;
        EXPECT_NE(account.error().find(c.error), std::string::npos) << account.error();
        EXPECT_EQ(account.error().find("secret-"), std::string::npos) << account.error();
    }
}

TEST(StandInAccountFile, TheCommandLineTakesAccountsAndTheSignInAccountFromFiles) {
    TempDir dir;
    const auto account = write_file(dir, "account", kGood);
    const auto other = write_file(dir, "other", "token=tok-2\nsalt=c2FsdA==\npassword=p\n");

    // Passing the same file as both options makes its token, tok-1, a served account, so the
    // sign-in token is accepted.
    const auto args = parse({"--account-file", account.string(), "--login-file", account.string()});
    ASSERT_TRUE(args) << args.error();
    ASSERT_EQ(args->accounts.size(), 1u);
    EXPECT_EQ(args->accounts[0].password, "a pass=word");
    EXPECT_EQ(args->login_token, "tok-1");

    // The other file's token, tok-2, is absent from the --account-file accounts, so parsing fails
    // with this exact message.
    const auto not_served = parse({"--account-file", account.string(), "--login-file", other.string()});
    ASSERT_FALSE(not_served);
    EXPECT_EQ(not_served.error(), "the token of --login-file " + other.string() + " names no account");

    const auto open = write_file(dir, "open", kGood, 0644);
    for (const char* option : {"--account-file", "--login-file"}) {
        const auto refused = parse({option, open.string()});
        ASSERT_FALSE(refused);
        // rfind(prefix, 0) == 0 is a starts-with test: each option's error must begin with the
        // option name, the path and the offending mode.
        EXPECT_EQ(refused.error().rfind(std::string(option) + ": " + open.string() + " has mode 0644", 0), 0u)
            << refused.error();
    }
    EXPECT_EQ(parse({"--account-file"}).error(), "--account-file needs a value (see --help)");
}

}  // namespace
