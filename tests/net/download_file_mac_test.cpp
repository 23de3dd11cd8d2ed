// The blocking transfer DownloadFileMac::Run against the in-process test
// server: temporary-file states and resumes, length faults, MD5 checks and
// unzip with hostile and damaged archives.

#include "net/download_file_mac.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "net/net_test_util.h"
#include "platform/engine/log.h"
#include "support/http_test_server.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using QXGameFramework::Download::DownloadFileMac;
using QXGameFramework::Download::DownloadMacState;
using QXGameFramework::Download::DownloadUnit;
using Fault = qxtest::HttpTestServer::Fault;

// Larger than the 300000-byte cut and the 1000-byte partial used below, so both fall strictly
// inside the file.
constexpr size_t kSize = 700000;

// Fixture for a single blocking job: one server, one temporary folder and one known body per test.
// Tests that loop over cases share the server and the folder, so they reset the faults, the
// request list or the output folder themselves wherever a leftover would change the next case.
class DownloadFileMacRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::Log::SetConsole(false);
        content_ = qxtest::HttpTestServer::MakeContent(kSize, 7);
        server_.AddFile("/file.bin", content_);
    }

    // Leaves md5, the unzip fields and clearTempFile at their defaults; a test sets what it needs
    // before Run. The "out" folder is not created here, so a completed run also shows that the job
    // can create the target's parent folder.
    std::shared_ptr<DownloadUnit> Unit(const std::string& path = "/file.bin") {
        auto unit = std::make_shared<DownloadUnit>();
        unit->downUrl = server_.Url(path);
        unit->savePath = (dir_.path() / "out" / "file.bin").string();
        unit->timeOut = 10;
        unit->readWriteTimeOut = 10;
        return unit;
    }
    // Has to match the name the job itself uses: tests plant partial content here and expect Run
    // to resume from it.
    fs::path Temp(const DownloadUnit& unit) const { return unit.savePath + ".temp"; }

    qxtest::HttpTestServer server_;
    qxtest::TempDir dir_;
    std::string content_;
};

// Every state of the temporary file before the transfer, with and without a
// server that ignores ranges: what was asked, what was written, what failed.
TEST_F(DownloadFileMacRunTest, TemporaryFileStatesDecideRequestsAndResult) {
    struct Case {
        const char* name;
        std::optional<std::string> temp;  // content before the run; nullopt: absent
        bool clearTempFile;
        bool ignoreRange;
        // One element per expected request, in order; nullopt means the request must carry no
        // Range header at all.
        std::vector<std::optional<std::string>> ranges;  // Range header of each GET
        bool complete;
        std::string error;
    };
    // A resume from this prefix asks for "bytes=1000-700000". The end is the announced length, one
    // past the last index 699999, so the server has to accept an end beyond the file.
    const std::string partial = content_.substr(0, 1000);
    const std::string full = std::to_string(kSize);
    // The first GET is always plain, and its announced length is compared with the temporary file.
    // A shorter, non-empty file leads to a second, ranged GET; an absent, empty, cleared or exact
    // one needs no second request. With 700010 bytes kept the job fails after the first GET. Where
    // the range is ignored, the whole body comes back, so the kept 1000 bytes must not stay in
    // front of it; the garbage variant proves that they are dropped.
    const std::vector<Case> cases = {
        {"absent", std::nullopt, false, false, {std::nullopt}, true, ""},
        {"empty", std::string(), false, false, {std::nullopt}, true, ""},
        {"partial", partial, false, false, {std::nullopt, "bytes=1000-" + full}, true, ""},
        {"partial, range ignored",
         partial,
         false,
         true,
         {std::nullopt, "bytes=1000-" + full},
         true,
         ""},
        {"partial garbage, range ignored",
         std::string(1000, 'x'),
         false,
         true,
         {std::nullopt, "bytes=1000-" + full},
         true,
         ""},
        {"partial but cleared", std::string(1000, 'x'), true, false, {std::nullopt}, true, ""},
        {"exact", content_, false, false, {std::nullopt}, true, ""},
        {"longer",
         content_ + "0123456789",
         false,
         false,
         {std::nullopt},
         false,
         "下载中途出错:本地已下载临时文件大于线上文件长度"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The server collects requests over all cases; without this the second case would also
        // count the first one's GET.
        server_.ClearRequests();
        if (c.ignoreRange) {
            server_.SetFault("/file.bin", Fault{.ignore_range = true});
        } else {
            // A fault stays set on the path until it is cleared, so a case that honours ranges
            // must undo an earlier ignoreRange.
            server_.ClearFault("/file.bin");
        }
        auto unit = Unit();
        unit->clearTempFile = c.clearTempFile;
        // A completed case leaves its target behind, which would break the check in the "longer"
        // case that no target exists.
        fs::remove_all(dir_.path() / "out");
        // An empty optional leaves the file absent, while an empty string creates a file of zero
        // bytes; these are two different starting states.
        if (c.temp) qxtest::WriteFile(Temp(*unit), *c.temp);

        DownloadFileMac mac(unit);
        mac.Run();

        auto requests = server_.RequestsFor("/file.bin");
        // Must be fatal: the loop below indexes c.ranges with the request number and would run
        // past its end if more requests had arrived.
        ASSERT_EQ(requests.size(), c.ranges.size());
        for (size_t i = 0; i < requests.size(); ++i) {
            EXPECT_EQ(requests[i].method, "GET");
            EXPECT_EQ(requests[i].Header("Range"), c.ranges[i]) << "request " << i;
            EXPECT_EQ(requests[i].Header("User-Agent"), std::string(DownloadFileMac::USER_AGENT));
        }
        EXPECT_EQ(mac.GetError(), c.error);
        EXPECT_EQ(mac.GetState(),
                  c.complete ? DownloadMacState::Complete : DownloadMacState::Error);
        // The plain GET and the ranged GET that follows it belong to one attempt, so a resume does
        // not raise the count.
        EXPECT_EQ(mac._tryCount.load(), 1);
        if (c.complete) {
            // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of 700000
            // bytes.
            EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content_);
            EXPECT_EQ(unit->size, static_cast<int64_t>(kSize));
            EXPECT_EQ(mac._allSize.load(), static_cast<int64_t>(kSize));
            // Kept bytes count as progress: a resume from 1000 bytes adds 699000 and still ends at
            // 700000.
            EXPECT_EQ(mac._curSize.load(), static_cast<int64_t>(kSize));
        } else {
            EXPECT_FALSE(fs::exists(unit->savePath));
        }
        // Holds for both outcomes: success moves the temporary file to the target, and the
        // oversized one is deleted with the error.
        EXPECT_FALSE(fs::exists(Temp(*unit)));
    }
}

// Answers that are not the announced file end in the documented texts, and a
// failed body leaves no temporary file behind.
TEST_F(DownloadFileMacRunTest, FaultyAnswersFailWithTheirTexts) {
    struct Case {
        const char* name;
        Fault fault;
        std::string path;
        std::string errorPrefix;
        // True when errorPrefix is the whole text; false when a variable reason follows it.
        bool exact;
    };
    // The cut sends 300000 of the 700000 bytes, and the reason after its prefix comes from the
    // transfer, so only the prefix is fixed. The "missing" case sets no fault; it asks for a path
    // that was never added.
    std::vector<Case> cases = {
        {"zero length", Fault{.content_length = 0}, "/file.bin", "获取文件长度为 0", true},
        {"no length", Fault{.no_content_length = true}, "/file.bin",
         "下载中途出错:本地文件与线上文件长度不一致", true},
        {"cut mid-body", Fault{.cut_after = 300000}, "/file.bin", "下载中途出错:", false},
        {"server error", Fault{.status = 500, .body = "error page"}, "/file.bin",
         "请求错误: HTTP/1.1 500 error", true},
        {"missing", Fault{}, "/missing.bin", "请求错误: HTTP/1.1 404 error", true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        server_.SetFault("/file.bin", c.fault);
        auto unit = Unit(c.path);
        DownloadFileMac mac(unit);
        mac.Run();
        EXPECT_EQ(mac.GetState(), DownloadMacState::Error);
        if (c.exact) {
            EXPECT_EQ(mac.GetError(), c.errorPrefix);
        } else {
            // rfind with position 0 can match only at the start, so this is a "starts with" test.
            EXPECT_EQ(mac.GetError().rfind(c.errorPrefix, 0), 0u) << mac.GetError();
            EXPECT_GT(mac.GetError().size(), c.errorPrefix.size());
        }
        // The output folder is not cleared between these cases; the two checks here also establish
        // that the next case starts without leftovers.
        EXPECT_FALSE(fs::exists(Temp(*unit)));
        EXPECT_FALSE(fs::exists(unit->savePath));
    }
}

TEST_F(DownloadFileMacRunTest, UnreachableServerIsARequestError) {
    auto unit = Unit();
    // Nothing normally listens on port 1 of the loopback address, so the connection is refused
    // before any HTTP status exists. The error still carries the same prefix as a bad status.
    unit->downUrl = "http://127.0.0.1:1/file.bin";
    DownloadFileMac mac(unit);
    mac.Run();
    EXPECT_EQ(mac.GetState(), DownloadMacState::Error);
    EXPECT_EQ(mac.GetError().rfind("请求错误: ", 0), 0u) << mac.GetError();
}

TEST_F(DownloadFileMacRunTest, Md5IsCheckedAgainstTheUnitOrTheStorageHeader) {
    const std::string good = nettest::Md5Hex(content_);
    std::string upper = good;
    // The cast to unsigned char is required because toupper is undefined for negative values,
    // which a plain char may hold.
    for (auto& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    struct Case {
        const char* name;
        std::string md5;
        // When set, the digest comes from the response header and replaces whatever the unit held.
        bool isS3md5;
        std::optional<std::string> header;
        bool complete;
    };
    // "wrong header digest" puts the right digest in the unit and still expects failure, which
    // shows that the header takes precedence. The upper-case case pins an exact, case-sensitive
    // comparison and relies on the digest containing at least one letter.
    const std::vector<Case> cases = {
        {"match", good, false, std::nullopt, true},
        {"mismatch", std::string(32, '0'), false, std::nullopt, false},
        {"upper case never matches", upper, false, std::nullopt, false},
        {"header digest", std::string(32, '0'), true, good, true},
        {"wrong header digest", good, true, std::string(32, 'f'), false},
        {"no header: no check", std::string(32, '0'), true, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fault fault;
        if (c.header) fault.extra_headers = {{"x-amz-meta-qxmd5", *c.header}};
        // Set for every case, also with a default Fault, so that a digest header from an earlier
        // case does not reach "no header: no check".
        server_.SetFault("/file.bin", fault);
        auto unit = Unit();
        unit->md5 = c.md5;
        unit->isS3md5 = c.isS3md5;
        fs::remove_all(dir_.path() / "out");
        DownloadFileMac mac(unit);
        mac.Run();
        if (c.complete) {
            EXPECT_EQ(mac.GetState(), DownloadMacState::Complete) << mac.GetError();
            EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content_);
        } else {
            EXPECT_EQ(mac.GetState(), DownloadMacState::Error);
            // The text names the temporary path because the digest is checked before the file is
            // moved; a mismatch therefore never appears at savePath.
            EXPECT_EQ(mac.GetError(), "DownloadFileMac CheckMd5 false " + Temp(*unit).string());
            EXPECT_FALSE(fs::exists(Temp(*unit)));
            EXPECT_FALSE(fs::exists(unit->savePath));
        }
        if (c.isS3md5) {
            // The unit is changed by the run: it ends with the header's value, or an empty digest
            // if the header was absent.
            EXPECT_EQ(unit->md5, c.header.value_or(""));
        }
    }
}

// The target is replaced as a whole: an old file at savePath is gone.
TEST_F(DownloadFileMacRunTest, ReplacesAnExistingTarget) {
    auto unit = Unit();
    // The whole target is compared afterwards, so a job that appended to these 11 bytes would
    // fail.
    qxtest::WriteFile(unit->savePath, "old content");
    DownloadFileMac mac(unit);
    mac.Run();
    EXPECT_EQ(mac.GetState(), DownloadMacState::Complete);
    EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content_);
}

class DownloadZipTest : public DownloadFileMacRunTest {
  protected:
    // Serves a zip made of the entries and runs a unit that unzips it.
    std::shared_ptr<DownloadUnit> RunZip(const std::string& zipBytes, DownloadFileMac*& out) {
        // Reuses one path for every archive, so each call serves the bytes of the current case.
        server_.AddFile("/pack.zip", zipBytes);
        auto unit = Unit("/pack.zip");
        unit->savePath = (dir_.path() / "dl" / "pack.zip").string();
        unit->isUnzip = true;
        // Two levels below the temporary folder, so that an entry climbing out with "../" would
        // land in "unzip", where a test can look for it.
        unit->unzipPath = (dir_.path() / "unzip" / "inner").string();
        mac_ = std::make_unique<DownloadFileMac>(unit);
        mac_->Run();
        // The fixture keeps ownership; the pointer handed out is valid only until the next RunZip
        // call replaces mac_.
        out = mac_.get();
        return unit;
    }
    std::string Zip(const std::vector<nettest::ZipEntry>& entries) {
        // Each call writes to this same path, so the bytes are read back at once and the returned
        // string is independent of later archives.
        auto path = dir_.path() / "made.zip";
        nettest::MakeZip(path, entries);
        return qxtest::ReadFile(path);
    }
    std::unique_ptr<DownloadFileMac> mac_;
};

TEST_F(DownloadZipTest, ExtractsIntoAClearedFolderAndCanDropTheArchive) {
    auto unzip = dir_.path() / "unzip" / "inner";
    qxtest::WriteFile(unzip / "stale.txt", "left from before");
    qxtest::WriteFile(unzip / "old" / "deep.txt", "left from before");
    server_.AddFile("/pack.zip", Zip({{"a.txt", "alpha"}, {"sub/", ""}, {"sub/b.bin", content_}}));
    // Built by hand instead of through RunZip, because isDeleAfterUnzip has to be set before Run
    // starts.
    auto unit = Unit("/pack.zip");
    unit->savePath = (dir_.path() / "dl" / "pack.zip").string();
    unit->isUnzip = true;
    unit->unzipPath = unzip.string();
    unit->isDeleAfterUnzip = true;
    DownloadFileMac mac(unit);
    mac.Run();
    EXPECT_EQ(mac.GetState(), DownloadMacState::Complete) << mac.GetError();
    EXPECT_EQ(qxtest::ReadFile(unzip / "a.txt"), "alpha");
    EXPECT_TRUE(qxtest::ReadFile(unzip / "sub" / "b.bin") == content_);
    EXPECT_FALSE(fs::exists(unzip / "stale.txt"));
    EXPECT_FALSE(fs::exists(unzip / "old"));
    EXPECT_FALSE(fs::exists(unit->savePath));
}

TEST_F(DownloadZipTest, EmptyUnzipPathMovesTheArchiveOnly) {
    server_.AddFile("/pack.zip", Zip({{"a.txt", "alpha"}}));
    auto unit = Unit("/pack.zip");
    unit->isUnzip = true;
    DownloadFileMac mac(unit);
    mac.Run();
    EXPECT_EQ(mac.GetState(), DownloadMacState::Complete);
    EXPECT_TRUE(fs::exists(unit->savePath));
    // An unset unzip path must not be taken to mean the archive's own folder.
    EXPECT_FALSE(fs::exists(fs::path(unit->savePath).parent_path() / "a.txt"));
}

// Hostile and damaged archives are the job's unzip error; nothing lands
// outside the unzip folder and no exception leaves Run.
TEST_F(DownloadZipTest, HostileOrDamagedArchivesFailAsUnzipErrors) {
    std::string good = Zip({{"a.txt", std::string(5000, 'a')}, {"b.txt", content_}});
    // A zip keeps its central directory at the end, so the first half alone has lost the list of
    // entries.
    std::string truncated = good.substr(0, good.size() / 2);
    // A byte of the stored data flipped: the CRC check fails while reading.
    std::string flipped = good;
    // XOR with a non-zero value always changes the byte and keeps the length, so the directory
    // still parses. The offset must lie in an entry's data; a hit in a header would exercise a
    // different failure.
    flipped[200] ^= 0x55;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // "ok.txt" stands before the escaping entry on purpose: extracting in order without a prior
    // check would leave it on the disk. In "sub/../../escaped.txt" the first ".." only cancels
    // "sub" and the second one leaves the folder.
    const std::vector<Case> cases = {
        {"parent entry", Zip({{"ok.txt", "fine"}, {"../escaped.txt", "evil"}})},
        {"nested parent entry", Zip({{"sub/../../escaped.txt", "evil"}})},
        {"absolute entry", Zip({{"/tmp/qx_escaped_abs.txt", "evil"}})},
        {"symbolic link", Zip({{"link", "/etc/passwd", true}})},
        {"truncated archive", truncated},
        {"not an archive", std::string("PK\x03\x04 this is not a zip at all", 30)},
        {"damaged data", flipped},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path() / "unzip");
        fs::remove_all(dir_.path() / "dl");
        DownloadFileMac* mac = nullptr;
        std::shared_ptr<DownloadUnit> unit;
        // Fatal, since unit and mac are used right after; unit is declared outside so that it
        // outlives the macro's statement.
        ASSERT_NO_THROW(unit = RunZip(c.bytes, mac));
        EXPECT_EQ(mac->GetState(), DownloadMacState::Error);
        std::string prefix = "DownloadFileMac Unzip " + unit->unzipPath + " Exception : ";
        EXPECT_EQ(mac->GetError().rfind(prefix, 0), 0u) << mac->GetError();
        EXPECT_GT(mac->GetError().size(), prefix.size());
        // Entries are checked before any is written.
        EXPECT_FALSE(fs::exists(dir_.path() / "unzip" / "inner" / "ok.txt"));
        // From "unzip/inner", one ".." leads here; the next line covers one level further up.
        EXPECT_FALSE(fs::exists(dir_.path() / "unzip" / "escaped.txt"));
        EXPECT_FALSE(fs::exists(dir_.path() / "escaped.txt"));
        EXPECT_FALSE(fs::exists("/tmp/qx_escaped_abs.txt"));
        // is_symlink examines the link itself, whereas exists would follow it to its target.
        EXPECT_FALSE(fs::is_symlink(dir_.path() / "unzip" / "inner" / "link"));
    }
}

// A stored (uncompressed) entry whose headers declare `declared` bytes while
// it holds more: the sizes in the local and central headers are rewritten.
std::string LyingZip(const fs::path& path, const std::string& content, uint32_t declared) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The last argument 0 leaves the buffer with the caller. libzip reads it only in zip_close, so
    // content must stay alive until then.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    zip_int64_t index = zip_file_add(archive, "big.bin", source, ZIP_FL_OVERWRITE);
    // Stored without compression, the data keeps its real length in the file; only the
    // uncompressed-size fields are then altered.
    zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    zip_close(archive);
    std::string bytes = qxtest::ReadFile(path);
    // Writes four bytes in little-endian order, as zip headers need: 100 becomes 64 00 00 00 in
    // hex. It overwrites in place, so no offset moves.
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    // Local header: uncompressed size at offset 22; central header at 24.
    put32(22, declared);
    // Takes the first match of the central header's signature, so the content must not contain
    // those four bytes, and the archive has a single entry.
    size_t central = bytes.find(std::string("PK\x01\x02", 4));
    put32(central + 24, declared);
    return bytes;
}

// Archives past the expansion limits (entries, total bytes) or holding more
// than an entry declares fail as unzip errors, and neither the archive nor a
// partial copy is left on the disk.
TEST_F(DownloadZipTest, ExpansionLimitsFailAndLeaveNothingBehind) {
    // The settings are static and shared by all jobs in the process. The loop below uses only
    // EXPECT checks, because a fatal one would return before the saved values are restored and
    // leave the small limits to later tests.
    const auto saved = DownloadFileMac::Settings();
    QXGameFramework::Download::DownloadSettings small = saved;
    small.maxUnzipEntries = 3;
    small.maxUnzipBytes = 100000;
    DownloadFileMac::SetSettings(small);
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;  // part of the error text
    };
    // Each archive breaks one limit only. Four entries exceed three; two files of 60000 bytes make
    // 120000, though each alone is below 100000; the last holds 50000 bytes, within the total, but
    // declares 100.
    const std::vector<Case> cases = {
        {"too many entries", Zip({{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}}), "entries"},
        {"too large", Zip({{"a.txt", std::string(60000, 'a')}, {"b.txt", std::string(60000, 'b')}}),
         "bytes"},
        {"more than declared", LyingZip(dir_.path() / "lying.zip", std::string(50000, 'x'), 100),
         "declares"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path() / "unzip");
        fs::remove_all(dir_.path() / "dl");
        DownloadFileMac* mac = nullptr;
        auto unit = RunZip(c.bytes, mac);
        EXPECT_EQ(mac->GetState(), DownloadMacState::Error);
        std::string prefix = "DownloadFileMac Unzip " + unit->unzipPath + " Exception : ";
        EXPECT_EQ(mac->GetError().rfind(prefix, 0), 0u) << mac->GetError();
        EXPECT_NE(mac->GetError().find(c.reason), std::string::npos) << mac->GetError();
        // The archive goes although isDeleAfterUnzip was not set: a failed extraction removes it
        // anyway.
        EXPECT_FALSE(fs::exists(unit->savePath));
        EXPECT_FALSE(fs::exists(Temp(*unit)));
        // The unzip folder itself may remain as long as it is empty. The exists test comes first
        // because is_empty throws on a missing path.
        EXPECT_FALSE(fs::exists(unit->unzipPath) && !fs::is_empty(unit->unzipPath));
    }
    // Within the limits the same archives extract.
    DownloadFileMac::SetSettings(saved);
    fs::remove_all(dir_.path() / "unzip");
    DownloadFileMac* mac = nullptr;
    // The 120000-byte archive that just failed now extracts, so the limit caused the failure and
    // not the archive.
    auto unit = RunZip(cases[1].bytes, mac);
    EXPECT_EQ(mac->GetState(), DownloadMacState::Complete) << mac->GetError();
    EXPECT_EQ(fs::file_size(fs::path(unit->unzipPath) / "b.txt"), 60000u);
}

TEST(DownloadDelectDirTest, EmptiesTheFolderAndIgnoresAMissingOne) {
    qxtest::TempDir dir;
    qxtest::WriteFile(dir.path() / "x" / "a.txt", "a");
    qxtest::WriteFile(dir.path() / "x" / "sub" / "b.txt", "b");
    DownloadFileMac::DelectDir(dir.path() / "x");
    // The contents go, subfolders included, but the folder itself stays.
    EXPECT_TRUE(fs::is_directory(dir.path() / "x"));
    EXPECT_TRUE(fs::is_empty(dir.path() / "x"));
    EXPECT_NO_THROW(DownloadFileMac::DelectDir(dir.path() / "missing"));
}

}  // namespace
