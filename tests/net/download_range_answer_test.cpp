// Resumed downloads against servers whose 206 answers do not fit the request:
// a Content-Range at another offset, or of another total, is never appended
// to the temporary file (the attempt fails); a 206 from byte 0 restarts the
// file like a range answered 200. Every routine with a Range header and Run,
// with no MD5 to catch a corrupt file.

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "core/qxgf_helper.h"
#include "net/download_file_mac.h"
#include "net/net_test_util.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "support/http_test_server.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using QXGameFramework::Download::DownloadFileMac;
using QXGameFramework::Download::DownloadMacState;

// Seeds a temporary file with the true first 400000 of 1000000 bytes, then lets each transfer ask
// for the rest from a server that distorts its ranged answer. The test loop sets the shared answer
// mode before each job, and the server's handler reads it when a request arrives. Run is called
// directly and blocks, while the three routines are started on a scene object and ticked until
// none is left. Each job is then judged by its state, its error text and the bytes left on disk.
class Host : public platform::Behaviour {};

enum class Answer { Shifted, FromZero, WrongTotal };
enum class Transfer { Run, Routine, Chunk, HandlerFile };

const char* NameOf(Transfer t) {
    switch (t) {
        case Transfer::Run:
            return "Run";
        case Transfer::Routine:
            return "DownloadRoutine";
        case Transfer::Chunk:
            return "DownloadChunkRoutine";
        case Transfer::HandlerFile:
            return "DownloadRoutineHandlerFile";
    }
    return "";
}

TEST(DownloadRangeAnswerTest, AnswersAtAnotherOffsetAreNeverAppended) {
    platform::Log::SetConsole(false);
    const size_t size = 1000000;
    const size_t kept = 400000;
    const std::string content = qxtest::HttpTestServer::MakeContent(size, 9);
    Answer answer = Answer::Shifted;
    // The handler runs on the server's own threads while the loop changes the mode on the test
    // thread, so both sides take this lock.
    std::mutex answerMutex;
    qxtest::ScriptedServer server([&](const httplib::Request& q, httplib::Response& r) {
        Answer a;
        {
            std::lock_guard lock(answerMutex);
            a = answer;
        }
        // HEAD reports the true length of 1000000, so the job starts with a correct total and only
        // the ranged answer contradicts it.
        if (q.method == "HEAD" || !q.has_header("Range")) {
            r.set_content(content, "application/octet-stream");
            return;
        }
        auto [first, last] = qxtest::RangeOf(q, size);
        size_t total = size;
        // A request from 400000 is answered from 401000. Appending that body would leave a gap of
        // 1000 bytes that no MD5 check would reveal here.
        if (a == Answer::Shifted) first += 1000;
        if (a == Answer::FromZero) first = 0;
        if (a == Answer::WrongTotal) total = size + 7;
        qxtest::AnswerRange(r, content, first, last, total);
    });

    qxtest::TempDir dir;
    platform::Player player;
    auto host = platform::SceneObject::Create("host")->AddComponent<Host>();
    struct Case {
        Answer answer;
        const char* name;
        DownloadMacState state;
        std::string reason;  // part of the error text
    };
    const std::vector<Case> cases = {
        {Answer::Shifted, "shifted", DownloadMacState::Error,
         "Content-Range starts at 401000, not at 400000"},
        {Answer::WrongTotal, "wrong total", DownloadMacState::Error,
         "Content-Range total 1000007 differs from the announced length 1000000"},
        {Answer::FromZero, "from zero", DownloadMacState::Complete, ""},
    };
    for (Transfer transfer :
         {Transfer::Run, Transfer::Routine, Transfer::Chunk, Transfer::HandlerFile}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(NameOf(transfer)) + " " + c.name);
            {
                std::lock_guard lock(answerMutex);
                answer = c.answer;
            }
            auto save = dir.path() / "save" / "file.bin";
            // Each case starts from an empty folder, otherwise a finished file or a temporary file
            // of the case before would decide the checks below.
            fs::remove_all(save.parent_path());
            auto unit = nettest::MakeUnit(server.Url("/f.bin"), save);
            // The job has to find the temporary file written below, because without those bytes
            // there would be no resume at 400000 to test.
            unit->clearTempFile = false;
            unit->downErrorCount = 1;
            // The kept bytes are exactly one chunk long, so the chunk routine's next piece also
            // begins at 400000 and the expected error texts fit it too.
            unit->chunk = 400000;
            const fs::path temp = unit->savePath + ".temp";
            qxtest::WriteFile(temp, content.substr(0, kept));
            auto mac = std::make_shared<DownloadFileMac>(unit);
            if (transfer == Transfer::Run) {
                mac->Run();
            } else {
                host->StartCoroutine(transfer == Transfer::Routine ? mac->DownloadRoutine()
                                     : transfer == Transfer::Chunk
                                         ? mac->DownloadChunkRoutine()
                                         : mac->DownloadRoutineHandlerFile());
                EXPECT_TRUE(
                    nettest::TickUntil(player, [&] { return player.RunningRoutineCount() == 0; }));
            }
            EXPECT_EQ(mac->GetState(), c.state) << mac->GetError();
            if (c.state == DownloadMacState::Complete) {
                EXPECT_TRUE(qxtest::ReadFile(unit->savePath) == content);
                continue;
            }
            EXPECT_NE(mac->GetError().find(c.reason), std::string::npos) << mac->GetError();
            EXPECT_FALSE(fs::exists(unit->savePath));
            // What stays of the temporary file is still the file's beginning.
            if (fs::exists(temp)) {
                std::string left = qxtest::ReadFile(temp);
                EXPECT_LE(left.size(), size);
                // An attempt may have shortened or removed the file, so the check accepts a prefix
                // of any length, even none, but no byte from a wrong offset.
                EXPECT_TRUE(content.compare(0, left.size(), left) == 0);
            }
        }
    }
}

}  // namespace
