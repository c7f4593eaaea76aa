// The update service's offline pieces: version order, the release answer,
// the asset choice, the unpacking of downloaded assets and the replacement
// of the program file.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "test_support/https_test_server.hpp"
#include "tovu/core/paths.hpp"
#include "tovu/update/update_service.hpp"

namespace fs = std::filesystem;

// POSIX leaves the declaration of environ to the program. The posix_spawn call in the last test
// needs it to hand the child this process's environment.
extern char** environ;

namespace tovu::update {
namespace {

using test::ArchiveEntry;
using test::ArchiveFormat;
using test::make_archive;
using Type = ArchiveEntry::Type;

// Each row asks whether candidate is newer than current, so an equal pair must give false. In the
// row 0.4.9 against 0.4.23 the patch numbers 9 and 23 decide, which gives false; a text comparison
// would put '9' above '2' and give true. The rc.1 pair stands in both directions, so an answer
// that ignored the pre-release part would fail one of them.
TEST(UpdateVersionOrder, FollowsSemanticVersionRules) {
    struct Case {
        const char* candidate;
        const char* current;
        bool newer;
    };
    const Case cases[] = {
        {"0.5.0", "0.4.23", true},
        {"0.4.23", "0.4.23", false},
        {"v0.4.23", "0.4.23", false},  // a tag's leading "v" is no difference
        {"0.4.9", "0.4.23", false},    // numeric, not text order
        {"0.10.0", "0.9.7", true},
        {"1.0.0", "0.99.99", true},
        {"0.4.24-beta.1", "0.4.23", true},
        {"0.4.23-rc.1", "0.4.23", false},  // a pre-release sorts below its release
        {"0.4.23", "0.4.23-rc.1", true},
        {"1.0.0-alpha.10", "1.0.0-alpha.9", true},
        {"1.0.0-alpha.beta", "1.0.0-alpha.1", true},  // alphanumeric above numeric
        {"1.0.0-alpha.1", "1.0.0-alpha", true},       // more identifiers sort higher
        {"0.4.23+build.7", "0.4.23", false},          // build metadata is ignored
    };
    for (const auto& c : cases) {
        // The trace names the pair in a failure message, since the rows share the same assertions.
        // ASSERT_TRUE has to come before *r, because reading the value of a failed result is
        // undefined.
        SCOPED_TRACE(std::string(c.candidate) + " vs " + c.current);
        auto r = version_is_newer(c.candidate, c.current);
        ASSERT_TRUE(r.has_value()) << r.error().to_string();
        EXPECT_EQ(*r, c.newer);
    }

    // These break the version grammar in different ways: a word, too few or too many parts, a
    // leading zero, a letter as a number, an empty pre-release and an empty identifier between two
    // dots. They must end as an error, not as "not newer", and the message has to quote the
    // rejected text.
    for (const char* bad : {"latest", "0.5", "0.5.0.1", "01.2.3", "1.2.x", "", "1.2.3-", "1.2.3-a..b"}) {
        SCOPED_TRACE(bad);
        auto r = version_is_newer(bad, "0.4.23");
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().detail(), BaseError::Detail::Version);
        EXPECT_NE(r.error().to_string().find(fmt::format("'{}'", bad)), std::string::npos);
    }
}

TEST(UpdateRelease, TakesTheFirstReleaseOfTheList) {
    // The tag "v0.6.0" must arrive as version "0.6.0", without its "v". A null body becomes an
    // empty optional instead of the text "null", and the second asset shows that an entry without
    // a size is still accepted.
    auto r = parse_latest_release(R"([
        {"tag_name": "v0.6.0", "name": "Sechs", "body": null, "assets": [
            {"name": "a.tar.gz", "browser_download_url": "https://h/a.tar.gz", "size": 3},
            {"name": "a.tar.gz.sha256", "browser_download_url": "https://h/a.tar.gz.sha256"}]},
        {"tag_name": "v0.5.0", "name": "Fünf", "body": "alt", "assets": []}])");
    ASSERT_TRUE(r.has_value()) << r.error().to_string();
    EXPECT_EQ(r->version, "0.6.0");
    EXPECT_EQ(r->name, "Sechs");
    EXPECT_FALSE(r->body.has_value());
    ASSERT_EQ(r->assets.size(), 2u);
    EXPECT_EQ(r->assets[1].download_url, "https://h/a.tar.gz.sha256");

    // Besides text that is not a list of releases, this covers an empty list, an element that is
    // no object, a missing tag_name, assets that are no array and an asset without a download URL.
    // A half-usable release is refused as a whole.
    for (const char* bad : {"", "{}", "[]", "[1]", R"([{"name": "x"}])", R"([{"tag_name": "1.0.0", "assets": {}}])",
                            R"([{"tag_name": "1.0.0", "assets": [{"name": "x"}]}])"}) {
        SCOPED_TRACE(bad);
        auto e = parse_latest_release(bad);
        ASSERT_FALSE(e.has_value());
        EXPECT_EQ(e.error().detail(), BaseError::Detail::Release);
    }
}

TEST(UpdateRelease, AssetNeedsTargetAndIdentifierAndIsNeverAChecksumFile) {
    Release rel;
    // The checksum file stands first and its name contains both the target and the identifier, so
    // a plain search for the two texts would return u0. The entry u1 fails on the target and u2 on
    // the identifier, which leaves u3.
    rel.assets = {
        {"tovuAudioRecord-x86_64-unknown-linux-gnu.tar.gz.sha256", "u0"},
        {"tovuAudioRecord-aarch64-unknown-linux-gnu.tar.gz", "u1"},
        {"other-x86_64-unknown-linux-gnu.tar.gz", "u2"},
        {"tovuAudioRecord-x86_64-unknown-linux-gnu.tar.gz", "u3"},
    };
    auto a = rel.asset_for("x86_64-unknown-linux-gnu", "tovuAudioRecord");
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a->download_url, "u3");
    EXPECT_FALSE(rel.asset_for("x86_64-pc-windows-msvc", "tovuAudioRecord").has_value());
}

// Known digests fix both the algorithm and the lower-case hex form. The signature test below
// builds its checksum lines with the same function.
TEST(UpdateChecksum, Sha256HexOfKnownInputs) {
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// A checksum file signed with the openssl commands the README gives for a
// release verifies; any change of the file, the signature or the key fails.
TEST(UpdateSignature, ReleaseSignedWithTheOpensslCommandsVerifies) {
    test::TempDir dir;
    const auto file = [&](const char* name) { return (dir.path() / name).string(); };
    // The signed message is this checksum line (digest, two spaces, file name, newline), not the
    // program itself. The signature therefore covers the program through its digest.
    const std::string sum = sha256_hex("programm") + "  A\n";
    test::write_file(file("A.sha256"), sum);
    // The second key pair is as well formed as the first, so the "other key" case below fails
    // because the key does not match and not because it cannot be read.
    for (const char* key : {"release.key", "other.key"})
        ASSERT_EQ(test::run_tool({"openssl", "genpkey", "-algorithm", "ed25519", "-out", file(key)}).status, 0);
    ASSERT_EQ(
        test::run_tool({"openssl", "pkey", "-in", file("release.key"), "-pubout", "-out", file("release.pem")}).status,
        0);
    ASSERT_EQ(
        test::run_tool({"openssl", "pkey", "-in", file("other.key"), "-pubout", "-out", file("other.pem")}).status, 0);
    // Ed25519 signs the message itself, not a digest made beforehand; -rawin tells pkeyutl that
    // the input is that raw message.
    ASSERT_EQ(test::run_tool({"openssl", "pkeyutl", "-sign", "-rawin", "-inkey", file("release.key"), "-in",
                              file("A.sha256"), "-out", file("A.sha256.sig")})
                  .status,
              0);
    const std::string sig = test::read_file(file("A.sha256.sig"));
    const std::string pem = test::read_file(file("release.pem"));
    EXPECT_TRUE(verify_signature(sum, sig, pem).has_value());

    // Flipping one bit keeps the length at 64 bytes, so this case gets past a mere length check
    // and has to fail in the verification. The "short signature" case covers the length with 63
    // bytes.
    std::string flipped = sig;
    flipped[10] = char(flipped[10] ^ 1);
    struct Case {
        const char* what;
        std::string message, signature, key;
    };
    const Case cases[] = {
        {"other checksum", sha256_hex("anders") + "  A\n", sig, pem},
        {"changed signature", sum, flipped, pem},
        {"short signature", sum, sig.substr(0, 63), pem},
        {"other key", sum, sig, test::read_file(file("other.pem"))},
        {"no key", sum, sig, "kein Schlüssel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto r = verify_signature(c.message, c.signature, c.key);
        ASSERT_FALSE(r.has_value());
        EXPECT_EQ(r.error().detail(), BaseError::Detail::Signature);
    }
    // The key compiled into the programs is an Ed25519 key.
    EXPECT_NE(verify_signature(sum, sig, kReleasePublicKeyPem).error().message(), "Release-Schlüssel nicht lesbar");
}

TEST(UpdateExtract, FindsTheProgramInEveryAssetForm) {
    // The literal is split because 'E' is a hex digit and would otherwise be read as part of the
    // \x7f escape. The content is 4 + 70000 + 4 = 70008 bytes, more than 64 KiB, and "ende" closes
    // it, so a reader that stops after one block of that size or loses the tail is noticed.
    const std::string program = std::string(
                                    "\x7f"
                                    "ELF",
                                    4) +
                                std::string(70000, 'x') + "ende";
    // The program lies in a subfolder behind another program, so it has to be found by its file
    // name and not by its full path or its position.
    const std::vector<ArchiveEntry> suite = {
        {"pkg/", "", Type::Dir},
        {"pkg/tovu_editor", "editor"},
        {"pkg/tovu_verazed", program},
        {"pkg/README", "lies mich"},
    };
    struct Case {
        const char* name;
        std::string data;
    };
    // The asset's name decides how the data is read. The upper-case .TGZ must count like .tgz, the
    // .gz case holds the bare compressed program without an entry list, and a name without an
    // archive ending means that the data is the program itself.
    const Case cases[] = {
        {"tovuAudioRecord-x86_64-unknown-linux-gnu.tar.gz", make_archive(ArchiveFormat::TarGz, suite)},
        {"tovuAudioRecord-x86_64-unknown-linux-gnu.TGZ", make_archive(ArchiveFormat::TarGz, suite)},
        {"tovuAudioRecord-x86_64-unknown-linux-gnu.zip", make_archive(ArchiveFormat::Zip, suite)},
        {"tovu_verazed-x86_64-unknown-linux-gnu.gz", make_archive(ArchiveFormat::Gz, {{"tovu_verazed", program}})},
        {"tovu_verazed-x86_64-unknown-linux-gnu", program},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = extract_program(c.name, c.data, "tovu_verazed");
        ASSERT_TRUE(r.has_value()) << r.error().to_string();
        EXPECT_EQ(*r, program);
    }

    auto missing = extract_program("a.tar.gz", make_archive(ArchiveFormat::TarGz, suite), "tovu_rec_main");
    ASSERT_FALSE(missing.has_value());
    EXPECT_NE(missing.error().message().find("tovu_rec_main"), std::string::npos);

    // The .gz ending promises compressed data. A plain program under such a name must give an
    // archive error and not be passed through as it is.
    auto not_gzip = extract_program("a.gz", program, "tovu_verazed");
    ASSERT_FALSE(not_gzip.has_value());
    EXPECT_EQ(not_gzip.error().detail(), BaseError::Detail::Archive);

    // Half of the compressed stream stands for a broken download. It must give an error, never a
    // shortened program.
    auto corrupt = make_archive(ArchiveFormat::TarGz, suite);
    corrupt.resize(corrupt.size() / 2);
    EXPECT_FALSE(extract_program("a.tar.gz", corrupt, "tovu_verazed").has_value());
}

TEST(UpdateExtract, RefusesArchivesThatReachOutsideTheirFolder) {
    const ArchiveEntry good{"tovu_verazed", "programm"};
    struct Case {
        const char* what;
        ArchiveEntry bad;
    };
    // Paths are judged by where they end up. "pkg/../../evil" goes one level down and two up, so
    // it ends outside. A symlink target counts from the link's own folder: from lib/,
    // "../../etc/passwd" climbs one level too far. A tar hard link names its target from the
    // archive's root, so a single ".." already leaves it.
    const Case cases[] = {
        {"absolute path", {"/etc/cron.d/evil", "x"}},
        {"parent component", {"../evil", "x"}},
        {"parent inside path", {"pkg/../../evil", "x"}},
        {"symlink to absolute", {"lib/evil", "/etc/passwd", Type::Symlink}},
        {"symlink climbing out", {"lib/evil", "../../etc/passwd", Type::Symlink}},
        {"hardlink out", {"lib/evil", "../outside", Type::Hardlink}},
    };
    for (auto fmt : {ArchiveFormat::TarGz, ArchiveFormat::Zip}) {
        const char* name = fmt == ArchiveFormat::Zip ? "a.zip" : "a.tar.gz";
        for (const auto& c : cases) {
            if (fmt == ArchiveFormat::Zip && c.bad.type == Type::Hardlink) continue;  // zip has no hard links
            SCOPED_TRACE(std::string(name) + ": " + c.what);
            // The unsafe entry comes first, so the program is found only after it, and last.
            auto r = extract_program(name, make_archive(fmt, {c.bad, good}), "tovu_verazed");
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error().detail(), BaseError::Detail::Archive);
            const auto& m = r.error().message();
            // The cases cover bad entry paths as well as bad link targets, so either of the two
            // messages is accepted.
            EXPECT_TRUE(m.find("unsicheren Pfad") != m.npos || m.find("aus dem Archiv zeigt") != m.npos) << m;
            // Here the wanted program has already been read when the bad entry appears. The call
            // must still fail, so extraction may not stop at the first match.
            r = extract_program(name, make_archive(fmt, {good, c.bad}), "tovu_verazed");
            EXPECT_FALSE(r.has_value());
        }
        SCOPED_TRACE(name);
        // The program itself must be a plain file; links are not followed.
        auto link =
            extract_program(name, make_archive(fmt, {{"tovu_verazed", "pkg/real", Type::Symlink}}), "tovu_verazed");
        // The link is the archive's only entry and its target stays inside. The refusal therefore
        // comes from the type of the entry and not from the path rules above.
        ASSERT_FALSE(link.has_value());
        EXPECT_NE(link.error().message().find("keine reguläre Datei"), std::string::npos);
        // A link that stays inside is harmless.
        auto ok = extract_program(name, make_archive(fmt, {{"bin/run", "../tovu_verazed", Type::Symlink}, good}),
                                  "tovu_verazed");
        // Seen from bin/, "../tovu_verazed" ends in the archive's root, so a ".." alone is no
        // reason to refuse. The result must be the content of the plain entry that follows.
        ASSERT_TRUE(ok.has_value()) << ok.error().to_string();
        EXPECT_EQ(*ok, "programm");
    }
}

TEST(UpdateReplace, WritesAnExecutableFileOverTheOldOne) {
    test::TempDir dir;
    const auto dest = dir.path() / "tovu_verazed";
    test::write_file(dest, "alt");
    // The old file starts as 0600, so the 0755 expected below cannot have been carried over from
    // it.
    fs::permissions(dest, fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_TRUE(replace_file(dest, "neu").has_value());
    EXPECT_EQ(test::read_file(dest), "neu");
    EXPECT_EQ(fs::status(dest).permissions() & fs::perms::all, fs::perms(0755));
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++files;
    EXPECT_EQ(files, 1u) << "the temporary file was left behind";

    // A missing parent folder is an error of kind File; replace_file is not expected to create it.
    auto r = replace_file(dir.path() / "fehlt" / "tovu_verazed", "neu");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().detail(), BaseError::Detail::File);
}

// After an update the running program's file is the new one, and the kernel
// names the old one "<path> (deleted)": a second update must still go to
// <path>, not create a file with that name beside it.
TEST(UpdateReplace, RunningProgramFileIsFoundAgainAfterItWasReplaced) {
    test::TempDir dir;
    const auto prog = dir.path() / "tovu_verazed";
    // A real executable is needed, because the kernel has to run it from this path for the exe
    // link to point here.
    fs::copy_file("/bin/sleep", prog);
    pid_t pid = -1;
    const char* argv[] = {"tovu_verazed", "30", nullptr};
    ASSERT_EQ(posix_spawn(&pid, prog.c_str(), nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
    // Linux refuses to open a running program's file for writing (ETXTBSY), so the new content has
    // to come in as a new file under the old name. That leaves the running file without a name,
    // which is what produces the "(deleted)" link checked below.
    ASSERT_TRUE(replace_file(prog, "neu").has_value());
    std::error_code ec;
    // The link must be read while the child still lives, as it cannot be resolved afterwards. The
    // error is checked only after kill and waitpid, so a failed assertion here leaves no child
    // running.
    const fs::path link = fs::read_symlink(fs::path("/proc") / std::to_string(pid) / "exe", ec);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ASSERT_FALSE(ec) << ec.message();
    EXPECT_EQ(link, fs::path(prog.string() + " (deleted)"));
    EXPECT_EQ(program_file_from_exe_link(link), prog);

    // A program file that really has such a name is kept.
    const auto odd = dir.path() / "tovu_editor (deleted)";
    // The suffix alone does not decide: this file exists under its full name, while the path taken
    // from the link above did not.
    test::write_file(odd, "x");
    EXPECT_EQ(program_file_from_exe_link(odd), odd);
    EXPECT_EQ(program_file_from_exe_link(prog), prog);
}

}  // namespace
}  // namespace tovu::update
