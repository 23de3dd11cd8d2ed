/*
 * Runs a web request or a local file read in the background and lets its owner poll for the
 * result. WebRequest is a thin front: setters fill a shared Job, and Send either fails it at once,
 * posts ReadLocal, or prepares a curl handle and starts it on the network thread. There libcurl
 * feeds OnHeader and OnBody, NextHop points the handle at a redirect's target, and Finish settles
 * the result. Publish comes last on each path, and the result accessors give blank values until it
 * has set `done`. Because the Job is shared, it can outlive its request.
 */
#include "platform/http/web_request.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/archives/app_package.h"
#include "platform/http/curl_support.h"
#include "platform/http/http_shutdown.h"
#include "platform/http/network_thread.h"

namespace platform {

namespace {

// Bytes per read of a local file; an abort is noticed between two blocks.
constexpr size_t kFileBlock = 262144;

// What the result accessors give before the request is done.
const std::string kEmpty;
const HttpHeaders kNoHeaders;

// Guards g_local_roots, which any thread may replace while another one is in Send.
std::mutex g_roots_mutex;
std::vector<std::filesystem::path> g_local_roots;

// The one header of the caller's that goes on to another origin: asking for
// part of a body gives nothing away.
bool IsRangeHeader(std::string_view name) {
    CaseInsensitiveLess less;
    // Two names are equal when neither sorts before the other, so "range" matches too.
    return !less(name, "Range") && !less("Range", name);
}

bool IsSuccessStatus(long status) {
    return status >= 200 && status < 300;
}

// True when the path lies inside one of the allowed folders (or none are set).
bool LocalPathAllowed(const std::filesystem::path& path) {
    std::lock_guard lock(g_roots_mutex);
    if (g_local_roots.empty()) return true;
    std::error_code ec;
    // Links and ".." are resolved before comparing, since "/data/app/../other" would otherwise
    // look as if it lay inside "/data/app".
    auto full = std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    if (ec) return false;
    for (const auto& root : g_local_roots) {
        auto base = std::filesystem::weakly_canonical(std::filesystem::absolute(root, ec), ec);
        if (ec) continue;
        // The comparison goes by whole path parts: under the root "/data/app", "/data/app/x" gives
        // "x" and passes, while "/data/apple" gives "../apple" and does not. An empty result means
        // that the two paths have no common base.
        auto rel = full.lexically_relative(base);
        if (!rel.empty() && *rel.begin() != "..") return true;
    }
    return false;
}

}  // namespace

std::string_view HttpMethodName(HttpMethod method) {
    switch (method) {
        case HttpMethod::Get:
            return "GET";
        case HttpMethod::Head:
            return "HEAD";
        case HttpMethod::Put:
            return "PUT";
        case HttpMethod::Post:
            return "POST";
        case HttpMethod::Delete:
            return "DELETE";
    }
    return "GET";
}

// The state of one transfer. Set-up fields are written before Send and then
// only read; the network thread alone writes the result fields, then
// publishes them with a release store of `done`.
class WebRequest::Job : public http_internal::NetworkTransfer {
  public:
    // Set-up.
    std::string url;
    HttpMethod method = HttpMethod::Get;
    std::vector<std::pair<std::string, std::string>> request_headers;
    // A value that is set but empty still counts as a body; without one, PUT and POST send zero
    // bytes.
    std::optional<std::string> upload;
    int timeout_seconds = 0;
    std::optional<std::filesystem::path> file_path;
    FileMode file_mode = FileMode::Overwrite;
    FileCheck file_check;
    FileObserver file_observer;
    RedirectCheck redirect_check;
    long low_speed_bytes = 0;
    int low_speed_seconds = 0;
    uint64_t max_body = 0;    // 0: no limit
    long receive_buffer = 0;  // 0: libcurl's default

    // Polled from any thread.
    std::atomic<bool> done{false};
    // Raised by the owner and read by the network thread; the job itself never clears it.
    std::atomic<bool> abort{false};
    // This count and `expected` serve progress display while the transfer runs, so relaxed order
    // is enough.
    std::atomic<uint64_t> received{0};
    std::atomic<long long> expected{-1};

    // Results, readable once `done`.
    Result result = Result::InProgress;
    // Tells an exceeded limit apart from other data processing errors, which share file_failed_.
    bool body_limit_hit = false;
    long status = 0;
    HttpHeaders headers;
    std::string body;
    std::string error;

    ~Job() override { ReleaseCurl(); }

    CURL* Easy() override { return easy_; }
    bool AbortRequested() const override { return abort.load(std::memory_order_acquire); }

    // Builds the easy handle from the pool; false when libcurl refused (error set).
    bool Prepare(std::shared_ptr<http_internal::HandlePool> pool) {
        // Runs on the thread that calls Send, before the job is queued, so the fields written here
        // need no lock.
        pool_ = std::move(pool);
        easy_ = pool_->Take();
        if (easy_ == nullptr) {
            error = "Cannot create the HTTP handle";
            return false;
        }
        http_internal::ApplySafeDefaults(easy_);
        curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_buffer_);
        // NextHop measures the time spent from this point, so the whole request shares one
        // time-out however many hops it takes.
        started_ = std::chrono::steady_clock::now();
        curl_easy_setopt(easy_, CURLOPT_TIMEOUT, static_cast<long>(timeout_seconds));
        if (low_speed_bytes > 0 && low_speed_seconds > 0) {
            curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, low_speed_bytes);
            curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, static_cast<long>(low_speed_seconds));
        }
        if (receive_buffer > 0) curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, receive_buffer);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Job::OnHeader);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Job::OnBody);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);

        HttpHeaders given;
        // `given` is kept only to find out whether the caller chose a Content-Type; the lines
        // themselves go out one by one, repeats included.
        for (const auto& [name, value] : request_headers) {
            given.Add(name, value);
            AddHeaderLine(name + ": " + value);
        }
        current_method_ = method;
        std::string_view verb = HttpMethodName(method);
        if (method == HttpMethod::Head) {
            curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
        } else if (upload || method == HttpMethod::Put || method == HttpMethod::Post) {
            // libcurl keeps the pointer to the body without copying it. Both candidates are
            // members of the job, so the bytes live as long as the handle uses them.
            const std::string& data = upload ? *upload : empty_upload_;
            // The explicit size lets the body contain zero bytes; without it libcurl would measure
            // the data as a C string.
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(data.size()));
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, data.data());
            // POSTFIELDS makes the request a POST, so the verb is put back for PUT and the others.
            // libcurl copies this string, so the temporary may go.
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, std::string(verb).c_str());
            if (!given.Has("Content-Type")) AddHeaderLine("Content-Type: application/octet-stream");
            AddHeaderLine("Expect:");  // no 100-continue round trip
        } else if (method == HttpMethod::Delete) {
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, "DELETE");
        }
        if (header_list_ != nullptr) curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);
        return true;
    }

    // Follows a redirect answer: within the origin as the request was sent
    // (a 303, or a 301 or 302 of a POST, goes on as a GET without body); to
    // another origin as a GET (a HEAD stays one) with no body and none of
    // the caller's headers but its range, for good; never to another scheme
    // than http or https, from https to http, nor where the redirect check
    // refuses the target.
    bool NextHop(CURLcode code) override {
        if (!redirecting_) return false;
        // Store cuts a long redirect page by returning 0, which libcurl reports as a write error;
        // that one is expected, and any other error ends the request.
        if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && redirect_cut_)) return false;
        std::string target = http_internal::RedirectTarget(easy_, status, headers);
        // Without a target the redirect is not followed and Finish reports the answer as it
        // stands.
        if (target.empty()) return false;
        // Counting comes before the comparison, so exactly kMaxRedirects hops are followed and the
        // next one is refused.
        if (++hops_ > http_internal::kMaxRedirects) {
            redirect_error_ = "Too many redirects (more than " +
                              std::to_string(http_internal::kMaxRedirects) + ")";
            return false;
        }
        auto verdict =
            http_internal::JudgeRedirect(http_internal::CurrentUrl(easy_), target, redirect_check);
        if (verdict.kind == http_internal::RedirectVerdict::Kind::Refused) {
            redirect_error_ = verdict.reason;
            return false;
        }
        bool leaves = verdict.kind == http_internal::RedirectVerdict::Kind::OtherOrigin;
        // Within one origin, a POST answered with 302 goes on as a GET, one answered with 307 is
        // sent again with its body, and a PUT answered with 302 stays a PUT.
        bool as_get = status == 303 ||
                      ((status == 301 || status == 302) && current_method_ == HttpMethod::Post);
        // Done once per request: the flag stays set, so a later hop back to the first origin does
        // not bring the caller's headers back.
        if (leaves && !left_origin_) {
            left_origin_ = true;
            if (header_list_ != nullptr) {
                curl_slist_free_all(header_list_);
                header_list_ = nullptr;
            }
            for (const auto& [name, value] : request_headers) {
                if (IsRangeHeader(name)) AddHeaderLine(name + ": " + value);
            }
            // The handle still points to the freed list, so it must be given the new one, even
            // when that is null because there was no range.
            curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);
        }
        if ((leaves || as_get) && current_method_ != HttpMethod::Head) {
            // The custom verb has to be cleared as well; HTTPGET drops the body but would leave,
            // say, "DELETE" in the request line.
            curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, nullptr);
            curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
            current_method_ = HttpMethod::Get;
        }
        curl_easy_setopt(easy_, CURLOPT_URL, target.c_str());
        if (timeout_seconds > 0) {
            // The time-out bounds the whole request, every hop included.
            auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started_);
            long left =
                static_cast<long>(timeout_seconds) * 1000 - static_cast<long>(spent.count());
            // With a time-out of 30 seconds and 12,500 ms spent, the next hop gets 17,500 ms. An
            // overrun gives 1 and not 0, because 0 would mean no limit to libcurl.
            curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, left > 1 ? left : 1L);
        }
        // The next answer starts with a fresh page count; its status line makes OnHeader clear the
        // old headers.
        redirecting_ = false;
        redirect_cut_ = false;
        redirect_bytes_ = 0;
        return true;
    }

    // Settles the outcome in a fixed order: close the file, choose the result, give the handle
    // back, publish. It runs once per started job.
    void Finish(CURLcode code, bool aborted) override {
        long final_status = 0;
        if (easy_ != nullptr) curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &final_status);
        status = final_status;
        // An error page (or a redirect's page) cut at its bound ends as the
        // answer it is.
        if ((error_body_full_ || redirect_cut_) && code == CURLE_WRITE_ERROR) code = CURLE_OK;
        bool complete = !aborted && code == CURLE_OK && !file_failed_;
        // Opening comes before the result is chosen, so a file that cannot be created still turns
        // the request into a data processing error.
        if (complete && file_path && method != HttpMethod::Head && IsSuccessStatus(status) &&
            !file_.is_open()) {
            OpenFile();  // a 2xx answer without a body still creates or empties the file
        }
        if (file_.is_open()) {
            // Closing flushes the stream's buffer, so a full disk may show up only here.
            file_.close();
            if (file_.fail() && !file_failed_) {
                file_failed_ = true;
                file_error_ = "Cannot write the file " + file_path->string();
            }
        }
        // The order of these tests matters. A refused or failed file also reaches this point as a
        // write error from libcurl, and a refused redirect may come with CURLE_OK, so the job's
        // own reasons are tested before the code and the status.
        if (aborted) {
            result = Result::ConnectionError;
            // An abort that the owner did not ask for while the shutdown is active is reported as
            // the shutdown's.
            error = HttpShutdown::Active() && !AbortRequested() ? HttpShutdown::kCancelledText
                                                                : "Request aborted";
        } else if (file_failed_) {
            result = Result::DataProcessingError;
            error = file_error_;
        } else if (!redirect_error_.empty()) {
            result = Result::ConnectionError;
            error = redirect_error_;
        } else if (code != CURLE_OK) {
            result = Result::ConnectionError;
            error = http_internal::CurlErrorText(code, error_buffer_);
        } else if (status >= 400) {
            result = Result::ProtocolError;
            error = "HTTP/1.1 " + std::to_string(status) + " error";
        } else {
            result = Result::Success;
        }
        ReleaseCurl();
        // Nothing may be written to the results after this call, since other threads read them
        // without a lock once `done` is set.
        Publish();
    }

    // Reads a local file on the network thread into memory or the output file.
    void ReadLocal(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::error_code ec;
        // Opening a directory as a stream can succeed on some systems, so it is tested for
        // separately. Both cases are reported like a web server's 404.
        if (!in || std::filesystem::is_directory(path, ec)) {
            status = 404;
            result = Result::ProtocolError;
            error = "Cannot read the file " + path.string() + ": not found";
            Publish();
            return;
        }
        auto size = std::filesystem::file_size(path, ec);
        if (!ec) expected.store(static_cast<long long>(size), std::memory_order_relaxed);
        status = 200;
        // If the size is unknown, the field is left empty, which ContentLength() reads as -1.
        headers.Set("Content-Length", ec ? std::string() : std::to_string(size));
        if (method != HttpMethod::Head) {
            std::string block(kFileBlock, '\0');
            while (in && !AbortRequested()) {
                in.read(block.data(), static_cast<std::streamsize>(block.size()));
                // The last read usually comes up short and sets the stream's fail state, yet its
                // bytes count: a file of 600,000 bytes arrives as 262,144, 262,144 and 75,712.
                auto count = static_cast<size_t>(in.gcount());
                if (count == 0) break;
                // Store takes less than it was given when the body limit is passed or the output
                // file fails; both set file_failed_, which decides the result below.
                if (Store(block.data(), count) != count) break;
            }
            // Only bad() means a read error; reaching the end of the file sets the eof and fail
            // bits instead.
            if (!file_failed_ && in.bad()) {
                result = Result::ConnectionError;
                error = "Cannot read the file " + path.string();
            }
        }
        // An empty source never reaches Store, so its output file is created here.
        if (file_path && !file_.is_open() && !file_failed_ && !AbortRequested() &&
            method != HttpMethod::Head) {
            OpenFile();
        }
        if (file_.is_open()) {
            file_.close();
            if (file_.fail() && !file_failed_) {
                file_failed_ = true;
                file_error_ = "Cannot write the file " + file_path->string();
            }
        }
        if (AbortRequested()) {
            result = Result::ConnectionError;
            error = "Request aborted";
        } else if (file_failed_) {
            result = Result::DataProcessingError;
            error = file_error_;
        } else if (result == Result::InProgress) {
            result = Result::Success;
        }
        Publish();
    }

    // Ends a job that the network thread never received. The text is taken by value, so the job's
    // own `error` can be passed in.
    void FailNow(Result failure, std::string text) {
        result = failure;
        error = std::move(text);
        Publish();
    }

    // Has no time limit and relies on the network thread to publish, so calling it on that thread
    // before the job is done would wait forever.
    void WaitDone() {
        std::unique_lock lock(wait_mutex_);
        wait_cv_.wait(lock, [this] { return done.load(std::memory_order_acquire); });
    }

  private:
    void Publish() {
        {
            // The flag is set under the lock so that a waiter cannot check it, find it false, and
            // then miss the notification before it sleeps.
            std::lock_guard lock(wait_mutex_);
            done.store(true, std::memory_order_release);
        }
        wait_cv_.notify_all();
    }

    // Called by Finish and again by the destructor, which also covers jobs that were never
    // started. Nulling both pointers makes the second call do nothing.
    void ReleaseCurl() {
        if (easy_ != nullptr) {
            pool_->Return(easy_);
            easy_ = nullptr;
        }
        if (header_list_ != nullptr) {
            curl_slist_free_all(header_list_);
            header_list_ = nullptr;
        }
    }

    void AddHeaderLine(const std::string& line) {
        header_list_ = curl_slist_append(header_list_, line.c_str());
    }

    // Called only when a success answer has bytes to store or has ended without any. An error
    // answer therefore leaves an existing file untouched, even in Overwrite mode.
    bool OpenFile() {
        auto flags = std::ios::binary | std::ios::out |
                     (file_mode == FileMode::Append ? std::ios::app : std::ios::trunc);
        file_.open(*file_path, flags);
        if (!file_.is_open()) {
            file_failed_ = true;
            file_error_ = "Cannot open the file " + file_path->string();
            return false;
        }
        return true;
    }

    // Sends body bytes to their place; returns the count taken (less stops curl).
    size_t Store(const char* data, size_t count) {
        // Skipped redirect bytes are left out of `received`, the body limit and the file.
        if (redirecting_) {
            // A redirect's own page is skipped; a long one is not read to its end.
            redirect_bytes_ += count;
            if (redirect_bytes_ <= http_internal::kMaxErrorBody) return count;
            redirect_cut_ = true;
            return 0;
        }
        received.fetch_add(count, std::memory_order_relaxed);
        if (status < 400 && max_body > 0) {
            // With a limit of 100 and two blocks of 60, the first is kept and the second brings
            // the sum to 120 and is dropped whole.
            success_bytes_ += count;
            if (success_bytes_ > max_body) {
                RefuseOverLimit("The body is longer than the limit of " + std::to_string(max_body) +
                                " bytes");
                return 0;
            }
        }
        bool to_file = file_path && IsSuccessStatus(status);
        if (!to_file) {
            if (status < 400) {
                body.append(data, count);
                return count;
            }
            // The inner min keeps the unsigned subtraction from wrapping. With a bound of 100 and
            // 70 bytes held, there is room for 30: a block of 50 adds 30 and ends the transfer,
            // and so does a block of exactly 30.
            size_t room =
                http_internal::kMaxErrorBody - std::min(http_internal::kMaxErrorBody, body.size());
            body.append(data, std::min(room, count));
            if (count < room) return count;
            error_body_full_ = true;  // enough of an error page: the rest is not read
            return 0;
        }
        if (!file_.is_open() && !OpenFile()) return 0;
        file_.write(data, static_cast<std::streamsize>(count));
        if (!file_) {
            file_failed_ = true;
            file_error_ = "Cannot write the file " + file_path->string();
            return 0;
        }
        // Called after the write succeeded, so the observer sees the file's new bytes in order, on
        // the network thread. Bodies kept in memory do not reach it.
        if (file_observer) file_observer(std::span<const char>(data, count));
        return count;
    }

    // libcurl calls this once per header line. Returning anything but the line's full size stops
    // the transfer with a write error, which is how the refusals below take effect.
    static size_t OnHeader(char* data, size_t size, size_t count, void* self_ptr) {
        auto* self = static_cast<Job*>(self_ptr);
        size_t total = size * count;
        std::string_view line(data, total);
        if (line.starts_with("HTTP/")) {
            // A new answer begins (after a redirect or a 100 Continue): forget the last.
            self->headers.Clear();
            self->redirecting_ = false;
            self->expected.store(-1, std::memory_order_relaxed);
            // The three characters after the first space are the code, so "HTTP/1.1 206 Partial
            // Content" and "HTTP/2 206" both give 206.
            auto space = line.find(' ');
            if (space != std::string_view::npos) {
                self->status =
                    std::strtol(std::string(line.substr(space + 1, 3)).c_str(), nullptr, 10);
            }
        } else if (!self->headers.AddRawLine(line)) {
            // The blank line ends the header block. A redirect is followed
            // once it has ended (NextHop); its page is not the body.
            if (http_internal::IsRedirectAnswer(self->status, self->headers)) {
                // From here on Store throws the page away, and NextHop knows that there is a hop
                // to judge. The length and file checks are skipped, as this is not the final
                // answer.
                self->redirecting_ = true;
                return total;
            }
            // An answer without a length gives -1 and passes the test below; Store then enforces
            // the limit while the bytes arrive.
            long long length = self->headers.ContentLength();
            self->expected.store(length, std::memory_order_relaxed);
            if (self->max_body > 0 && self->status < 400 && length > 0 &&
                static_cast<uint64_t>(length) > self->max_body) {
                // Refused before any byte of it is taken.
                self->RefuseOverLimit("The answer's length " + std::to_string(length) +
                                      " is more than the limit of " +
                                      std::to_string(self->max_body) + " bytes");
                return 0;
            }
            if (!self->CheckFileAnswer()) return 0;
        }
        return total;
    }

    // Asks the file check about a 2xx answer before its body; false stops the
    // transfer with nothing written.
    bool CheckFileAnswer() {
        if (!file_check || !file_path || !IsSuccessStatus(status) || file_.is_open()) return true;
        FileVerdict verdict = file_check(status, headers);
        switch (verdict.decision) {
            case FileDecision::Write:
                return true;
            case FileDecision::WriteFromStart:
                // Changes the mode before OpenFile reads it. A request that appends a missing tail
                // but is answered with 200 and the whole body can thus replace the old content
                // instead of adding to it.
                file_mode = FileMode::Overwrite;
                return true;
            case FileDecision::Refuse:
                file_failed_ = true;
                file_error_ = verdict.reason.empty() ? "The answer was refused" : verdict.reason;
                return false;
        }
        return true;
    }

    // Ends the transfer as a data processing error: the body is too long.
    void RefuseOverLimit(std::string reason) {
        body_limit_hit = true;
        // Set even when there is no output file, because Finish derives the data processing error
        // from this flag.
        file_failed_ = true;
        file_error_ = std::move(reason);
    }

    static size_t OnBody(char* data, size_t size, size_t count, void* self_ptr) {
        auto* self = static_cast<Job*>(self_ptr);
        // Stops the transfer at the next block, without waiting for the network thread to look at
        // abort requests between rounds.
        if (self->AbortRequested()) return 0;
        return self->Store(data, size * count);
    }

    // Shared ownership keeps the pool alive until the handle has been returned.
    std::shared_ptr<http_internal::HandlePool> pool_;  // where easy_ goes back
    CURL* easy_ = nullptr;
    // libcurl uses this list without copying it, so it must stay allocated while the handle refers
    // to it.
    curl_slist* header_list_ = nullptr;
    // Redirects (network thread).
    HttpMethod current_method_ = HttpMethod::Get;
    std::chrono::steady_clock::time_point started_;
    int hops_ = 0;
    bool redirecting_ = false;  // the answer being read is a redirect to follow
    bool redirect_cut_ = false;
    size_t redirect_bytes_ = 0;
    bool left_origin_ = false;
    // Non-empty when NextHop refused a hop; Finish then reports it as a connection error.
    std::string redirect_error_;
    char error_buffer_[CURL_ERROR_SIZE] = {};
    const std::string empty_upload_;
    std::ofstream file_;
    bool file_failed_ = false;
    bool error_body_full_ = false;
    uint64_t success_bytes_ = 0;  // body bytes of answers below 400
    std::string file_error_;
    std::mutex wait_mutex_;
    std::condition_variable wait_cv_;
};

WebRequest::WebRequest(std::string url, HttpMethod method)
    : url_(std::move(url)), method_(method), job_(std::make_shared<Job>()) {
    job_->url = url_;
    job_->method = method;
}

WebRequest::~WebRequest() {
    // Dropped in flight: ask the network thread to let go; it keeps the job
    // alive until it has done so.
    if (sent_ && !job_->done.load(std::memory_order_acquire)) {
        // The flag must be raised before the wake, or the thread could look, see nothing and go
        // back to waiting.
        job_->abort.store(true, std::memory_order_release);
        if (thread_) thread_->Wake();
    }
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    return std::make_shared<WebRequest>(std::move(url), HttpMethod::Get);
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
    return std::make_shared<WebRequest>(std::move(url), HttpMethod::Head);
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
    // The setters do nothing after Send, because the network thread then reads these fields
    // without a lock.
    if (sent_) return;
    job_->request_headers.emplace_back(std::string(name), std::string(value));
}

void WebRequest::SetBody(std::string bytes) {
    if (sent_) return;
    job_->upload = std::move(bytes);
}

void WebRequest::SetTimeout(int seconds) {
    if (sent_) return;
    // Zero or a negative number turns the time-out off.
    job_->timeout_seconds = seconds > 0 ? seconds : 0;
}

void WebRequest::SetOutputFile(std::filesystem::path path, FileMode mode) {
    if (sent_) return;
    job_->file_path = std::move(path);
    job_->file_mode = mode;
}

void WebRequest::SetFileCheck(FileCheck check) {
    if (sent_) return;
    job_->file_check = std::move(check);
}

void WebRequest::SetFileObserver(FileObserver observer) {
    if (sent_) return;
    job_->file_observer = std::move(observer);
}

void WebRequest::SetRedirectCheck(RedirectCheck check) {
    if (sent_) return;
    job_->redirect_check = std::move(check);
}

void WebRequest::SetMaxBodyBytes(uint64_t bytes) {
    if (sent_) return;
    job_->max_body = bytes;
}

void WebRequest::SetReceiveBuffer(long bytes) {
    if (sent_) return;
    job_->receive_buffer = bytes > 0 ? bytes : 0;
}

bool WebRequest::BodyLimitExceeded() const {
    return IsDone() && job_->body_limit_hit;
}

void WebRequest::SetLowSpeedLimit(long bytesPerSecond, int seconds) {
    if (sent_) return;
    // Both values must be above zero for the limit to apply; Prepare ignores a lone one.
    job_->low_speed_bytes = bytesPerSecond > 0 ? bytesPerSecond : 0;
    job_->low_speed_seconds = seconds > 0 ? seconds : 0;
}

void WebRequest::Send() {
    if (sent_) return;
    // Set before anything can fail, so a request is used once, even if it ends right here.
    sent_ = true;
    if (job_->abort.load(std::memory_order_acquire)) {
        job_->FailNow(Result::ConnectionError, "Request aborted");
        return;
    }
    http_internal::UrlTarget target = http_internal::ClassifyUrl(url_);
    // A package URL ("jar:file://PACKAGE!assets/ENTRY") is a local file of
    // the application package, read like any other local path.
    if (auto entry = AppPackage::ResolvePackageEntry(url_);
        entry && url_.starts_with("jar:file://")) {
        // The kind is overridden before the switch, so a package entry passes the same folder
        // check as other local paths.
        target.kind = http_internal::UrlKind::LocalFile;
        target.local_path = *entry;
    }
    switch (target.kind) {
        case http_internal::UrlKind::Unsupported:
            job_->FailNow(Result::ConnectionError, target.reason);
            return;
        case http_internal::UrlKind::LocalFile: {
            if (!LocalPathAllowed(target.local_path)) {
                job_->FailNow(Result::ConnectionError, "Local path outside the allowed folders: " +
                                                           target.local_path.string());
                return;
            }
            thread_ = http_internal::NetworkThread::Instance();
            // The task holds its own reference to the job, so the read stays valid if the
            // WebRequest is destroyed meanwhile.
            thread_->Post([job = job_, path = target.local_path] { job->ReadLocal(path); });
            return;
        }
        case http_internal::UrlKind::Web:
            break;
    }
    // Tested after the local file case has returned, so a shutdown does not stop local reads.
    if (HttpShutdown::Active()) {
        job_->FailNow(Result::ConnectionError, HttpShutdown::kCancelledText);
        return;
    }
    thread_ = http_internal::NetworkThread::Instance();
    if (!job_->Prepare(thread_->Handles())) {
        job_->FailNow(Result::ConnectionError, job_->error);
        return;
    }
    thread_->Start(job_);
}

// Blocks until the job has published, so on return the output file is closed and the results can
// be read. It must not be called from the job's own callbacks, which run on the thread it waits
// for.
void WebRequest::Abort() {
    if (job_->done.load(std::memory_order_acquire)) return;
    job_->abort.store(true, std::memory_order_release);
    if (!sent_) return;  // Send() will finish it as aborted
    if (thread_) thread_->Wake();
    job_->WaitDone();
}

bool WebRequest::IsDone() const {
    return job_->done.load(std::memory_order_acquire);
}

float WebRequest::Progress() const {
    if (IsDone()) return 1.0f;
    long long expected = job_->expected.load(std::memory_order_relaxed);
    // An unknown length shows as 0 until the request is done; 750 bytes of 3,000 give 0.25. A
    // failed request reads 1 as well, since only `done` counts.
    if (expected <= 0) return 0.0f;
    double ratio = static_cast<double>(job_->received.load(std::memory_order_relaxed)) /
                   static_cast<double>(expected);
    return ratio >= 1.0 ? 1.0f : static_cast<float>(ratio);
}

uint64_t WebRequest::DownloadedBytes() const {
    // Can be read during the transfer; it includes the bytes of error pages.
    return job_->received.load(std::memory_order_relaxed);
}

WebRequest::Result WebRequest::result() const {
    // The acquire load in IsDone pairs with the release store in Publish, which makes the plain
    // result fields readable here and in the accessors below.
    return IsDone() ? job_->result : Result::InProgress;
}

std::string_view WebRequest::ResultName() const {
    switch (result()) {
        case Result::InProgress:
            return "InProgress";
        case Result::Success:
            return "Success";
        case Result::ConnectionError:
            return "ConnectionError";
        case Result::ProtocolError:
            return "ProtocolError";
        case Result::DataProcessingError:
            return "DataProcessingError";
    }
    return "InProgress";
}

long WebRequest::ResponseCode() const {
    return IsDone() ? job_->status : 0;
}

const std::string& WebRequest::Error() const {
    // Returning a reference needs an object that lives on, hence the shared empty one while the
    // request is running.
    return IsDone() ? job_->error : kEmpty;
}

const HttpHeaders& WebRequest::ResponseHeaders() const {
    return IsDone() ? job_->headers : kNoHeaders;
}

std::optional<std::string> WebRequest::GetResponseHeader(std::string_view name) const {
    return ResponseHeaders().Get(name);
}

long long WebRequest::ContentLength() const {
    return ResponseHeaders().ContentLength();
}

const std::string& WebRequest::Text() const {
    // Stays empty when a 2xx body went to a file; for a status of 400 or above it holds the start
    // of the error page.
    return IsDone() ? job_->body : kEmpty;
}

void WebRequest::SetLocalFileRoots(std::vector<std::filesystem::path> roots) {
    std::lock_guard lock(g_roots_mutex);
    // Applies to the whole process from the next Send on; reads already posted have passed their
    // check. An empty list allows all paths.
    g_local_roots = std::move(roots);
}

}  // namespace platform
