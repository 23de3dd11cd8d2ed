// The digest taken while a download writes its file: fed in pieces of every
// size, across the point where hashing moves to the stream's own thread, it
// equals the digest of the whole at once; Reset forgets what came before,
// even with blocks still queued; a resumed file's kept bytes are fed first.

#include "net/md5_stream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/net_test_util.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace {

using QXGameFramework::Download::Md5Stream;

void Feed(Md5Stream& md5, const std::string& bytes, const std::vector<size_t>& pieces) {
    size_t at = 0;
    for (size_t i = 0; at < bytes.size(); ++i) {
        size_t n = std::min(pieces[i % pieces.size()], bytes.size() - at);
        md5.Update(std::span<const char>(bytes.data() + at, n));
        at += n;
    }
}

TEST(DownloadMd5StreamTest, PiecesOfAnySizeGiveTheDigestOfTheWhole) {
    // Past the background threshold and not a multiple of the block size.
    const std::string content = qxtest::HttpTestServer::MakeContent(
        static_cast<size_t>(Md5Stream::kBackgroundFrom) * 5 + 12345, 7);
    const std::string expected = nettest::Md5Hex(content);
    const std::vector<std::vector<size_t>> splits = {
        {content.size()},
        {1, 7, 16384},
        {Md5Stream::kBlock - 1, Md5Stream::kBlock + 1},
        {static_cast<size_t>(Md5Stream::kBackgroundFrom) - 3, 1 << 22},
    };
    for (const auto& pieces : splits) {
        SCOPED_TRACE(pieces.front());
        Md5Stream md5;
        Feed(md5, content, pieces);
        EXPECT_EQ(md5.Bytes(), static_cast<std::int64_t>(content.size()));
        EXPECT_EQ(md5.HexDigest(), expected);
        // The stream stays usable after a digest.
        md5.Update(std::span<const char>("x", 1));
        EXPECT_EQ(md5.HexDigest(), nettest::Md5Hex(content + "x"));
    }
    // A small input never leaves the caller's thread and gives the same result.
    Md5Stream small;
    small.Update(std::span<const char>("abc", 3));
    EXPECT_EQ(small.HexDigest(), "900150983cd24fb0d6963f7d28e17f72");
}

TEST(DownloadMd5StreamTest, ResetForgetsQueuedBytesAndKeptBytesComeFromTheFile) {
    const std::string first = qxtest::HttpTestServer::MakeContent(3 << 20, 1);
    const std::string second = qxtest::HttpTestServer::MakeContent(2 << 20, 2);
    Md5Stream md5;
    Feed(md5, first, {100000});
    md5.Reset();  // a resumed request answered with the whole file
    EXPECT_EQ(md5.Bytes(), 0);
    Feed(md5, second, {65536});
    EXPECT_EQ(md5.HexDigest(), nettest::Md5Hex(second));

    // A resume: the first bytes of the temporary file, then the rest.
    qxtest::TempDir dir;
    const auto file = dir.path() / "part.temp";
    qxtest::WriteFile(file, first);
    const std::int64_t kept = 1500001;
    Md5Stream resumed;
    resumed.UpdateFromFile(file, kept);
    Feed(resumed, first.substr(static_cast<size_t>(kept)), {262144});
    EXPECT_EQ(resumed.HexDigest(), nettest::Md5Hex(first));
    EXPECT_THROW(resumed.UpdateFromFile(file, static_cast<std::int64_t>(first.size()) + 1),
                 std::runtime_error);
    EXPECT_EQ(Md5Stream::OfFile(file), nettest::Md5Hex(first));
    EXPECT_THROW(Md5Stream::OfFile(dir.path() / "missing"), std::runtime_error);
}

}  // namespace
