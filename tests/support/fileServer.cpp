// fileServer: plain-HTTP file endpoints of the local access server (see the
// header for the scripting it offers).
#include "support/fileServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <nlohmann/json.hpp>

#include "support/httpWarmUp.h"

namespace imtest {

namespace {

// Answers GETs of stored paths and multipart uploads through cpp-httplib, while a test changes
// files, scripts and the rate from its own thread. Files, scripts and upload records are guarded
// by m_lock; the rate, flags and counters are atomic. A GET looks up its path's script before
// anything is sent, an upload only after it has been read and recorded. Without a fault, a stored
// body goes out in paced chunks, and a kept upload is stored under the address its reply names, so
// a later GET finds it. Long-running answers watch m_stopping, because the library waits for its
// workers when it shuts down.
const char kUploadPath[] = "/upload.cgi";
const char kHtmlPage[] =
    "<html><head><title>File expired</title></head>"
    "<body><p>The file you asked for is no longer kept.</p></body></html>";
const std::size_t kLongReply = 100 * 1024;
const std::size_t kFastChunk = 1 << 20;
// The longest single sleep while pacing, and so about the longest that pacing delays a stop.
const auto kPaceStep = std::chrono::milliseconds(50);
const auto kStallLimit = std::chrono::seconds(30);

}  // namespace

fileServer::fileServer()
    : m_port(0),
      m_stopping(false),
      m_rate(0),
      m_keepBytes(true),
      m_requests(0),
      m_endlessSent(0),
      m_bodySent(0),
      m_uploadRead(0),
      m_underWay(0) {}

fileServer::~fileServer() { stop(); }

bool fileServer::start() {
  if (m_thread.joinable()) return true;
  warmUpHttpLibrary();
  m_server = std::make_unique<httplib::Server>();
  m_stopping = false;
  // One request per connection: nothing lingers in keep-alive when the
  // server stops.
  m_server->set_keep_alive_max_count(1);
  // The pattern matches every path, so unknown ones also reach serveGet, where they are counted
  // and can be scripted before the 404.
  m_server->Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
    serveGet(req, res);
  });
  // Taking a ContentReader leaves the reading of the body to the handler, which is what lets
  // pace() slow an upload down.
  m_server->Post(kUploadPath, [this](const httplib::Request& req, httplib::Response& res,
                                     const httplib::ContentReader& reader) {
    serveUpload(req, res, reader);
  });
  m_port = m_server->bind_to_any_port("127.0.0.1");
  if (m_port <= 0) {
    m_port = 0;
    m_server.reset();
    return false;
  }
  // The thread works on a plain pointer, so m_server must not be reset until the thread has been
  // joined.
  httplib::Server* server = m_server.get();
  m_thread = std::thread([server] { server->listen_after_bind(); });
  // stop() only takes effect once the listening loop runs.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!server->is_running() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return server->is_running();
}

std::string fileServer::baseUrl() const {
  return "http://127.0.0.1:" + std::to_string(m_port);
}

void fileServer::stop() {
  if (!m_thread.joinable()) return;
  // Set before the library is stopped, so that body providers and upload readers give up and the
  // join below does not wait for a slow transfer.
  m_stopping = true;
  m_server->stop();
  m_thread.join();
  m_server.reset();
}

// Replacing a file does not disturb a GET in progress: the answer holds its own shared pointer to
// the old bytes.
void fileServer::putFile(const std::string& urlPath, std::string bytes) {
  auto body = std::make_shared<const std::string>(std::move(bytes));
  std::lock_guard<std::mutex> guard(m_lock);
  m_files[urlPath] = std::move(body);
}

void fileServer::script(const std::string& urlPath, fault what, const std::string& target) {
  std::lock_guard<std::mutex> guard(m_lock);
  if (what == fault::none)
    m_scripts.erase(urlPath);
  else
    m_scripts[urlPath] = pathScript{what, target};
}

void fileServer::setRate(std::size_t bytesPerSecond) { m_rate = bytesPerSecond; }

void fileServer::keepUploadBytes(bool keep) { m_keepBytes = keep; }

std::vector<fileServer::upload> fileServer::uploads() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_uploads;
}

void fileServer::clearUploads() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_uploads.clear();
}

// Returns a copy, so the lock is not held while the fault is played out. A path without a script
// gets the default, fault::none.
fileServer::pathScript fileServer::scriptOf(const std::string& path) const {
  std::lock_guard<std::mutex> guard(m_lock);
  auto it = m_scripts.find(path);
  return it == m_scripts.end() ? pathScript{} : it->second;
}

bool fileServer::pace(std::size_t chunk) const {
  // Read once, so that a setRate(0) from another thread cannot slip in between the zero check and
  // the division. At 1,000,000 bytes a second, a chunk of 50,000 bytes waits 50 ms.
  std::size_t rate = m_rate.load();
  if (rate == 0) return !m_stopping;
  // chunk bytes at rate take chunk/rate seconds; sleep in short steps so a
  // stop is not held up.
  auto wait = std::chrono::microseconds(static_cast<long long>(chunk) * 1000000 /
                                        static_cast<long long>(rate));
  auto until = std::chrono::steady_clock::now() + wait;
  while (!m_stopping && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        kPaceStep, until - std::chrono::steady_clock::now()));
  return !m_stopping;
}

// Runs on the request's worker thread, though the providers set here are only called later, when
// the library writes the body. bodySize is 0 for a missing file and for uploads.
bool fileServer::answerFault(const std::string& path, httplib::Response& res,
                             std::size_t bodySize) {
  pathScript s = scriptOf(path);
  switch (s.what) {
    case fault::none: return false;
    case fault::htmlPage: res.set_content(kHtmlPage, "text/html"); return true;
    case fault::status500:
      res.status = 500;
      res.set_content("internal error", "text/plain");
      return true;
    case fault::redirect: res.set_redirect(s.target); return true;
    case fault::longReply:
      res.set_content(std::string(kLongReply, 'x'), "text/plain");
      return true;
    case fault::dropped: {
      // At least 2, so that half is never empty and never the whole body. A file of 5 bytes
      // announces 5 and sends 2; the next call finds the offset at the end of half and returns
      // false, which closes the connection.
      std::size_t length = std::max<std::size_t>(bodySize, 2);
      auto half = std::make_shared<const std::string>(length / 2, 'd');
      res.set_content_provider(
          length, "application/octet-stream",
          [half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset >= half->size()) return false;
            return sink.write(half->data() + offset, half->size() - offset);
          });
      return true;
    }
    case fault::endless: {
      // Blocks of 64 KiB, so a client that keeps reading gets 1024 of them before kEndlessBytes is
      // reached and done() ends the body properly.
      auto block = std::make_shared<const std::string>(kFastChunk / 16, 'e');
      res.set_chunked_content_provider(
          "application/octet-stream",
          [this, block](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= kEndlessBytes) {
              sink.done();
              return true;
            }
            if (m_stopping || !sink.write(block->data(), block->size())) return false;
            m_endlessSent += block->size();
            return true;
          });
      return true;
    }
    case fault::stalled: {
      // At least 1, as an announced length of 0 would be a complete answer with nothing left to
      // wait for.
      std::size_t length = std::max<std::size_t>(bodySize, 1);
      res.set_content_provider(length, "application/octet-stream",
                               [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                 // Also gives up once the connection is no longer writable, so a
                                 // client that has left does not hold the worker for the full
                                 // limit.
                                 auto until = std::chrono::steady_clock::now() + kStallLimit;
                                 while (!m_stopping && sink.is_writable() &&
                                        std::chrono::steady_clock::now() < until)
                                   std::this_thread::sleep_for(std::chrono::milliseconds(20));
                                 return false;
                               });
      return true;
    }
  }
  return false;
}

void fileServer::sendBody(httplib::Response& res, std::shared_ptr<const std::string> body,
                          const std::string& type) {
  if (body->empty()) {
    res.set_content("", type);
    return;
  }
  // Counted here rather than in the provider, so the transfer is under way before the first byte;
  // the release callback below takes it off again.
  ++m_underWay;
  res.set_content_provider(
      body->size(), type,
      [this, body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::size_t rate = m_rate.load();
        // A rate is served in steps of about a twentieth of a second: 1,000,000 bytes a second
        // gives chunks of 50,000. Rates below 20 would round to 0, hence the minimum of 1. The
        // chunk is then cut to what remains of the body.
        std::size_t chunk = rate == 0 ? kFastChunk : std::max<std::size_t>(rate / 20, 1);
        chunk = std::min(chunk, length);
        if (!sink.write(body->data() + offset, chunk)) return false;
        m_bodySent += chunk;
        return pace(chunk);
      },
      // Runs when the answer is done with, sent whole or not.
      [this](bool) { --m_underWay; });
}

void fileServer::serveGet(const httplib::Request& req, httplib::Response& res) {
  ++m_requests;
  // Only the pointer is copied under the lock, so a slow send does not block putFile() or other
  // requests.
  std::shared_ptr<const std::string> body;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_files.find(req.path);
    if (it != m_files.end()) body = it->second;
  }
  // Comes before the 404, so a fault can be scripted for a path that has no file.
  if (answerFault(req.path, res, body ? body->size() : 0)) return;
  if (!body) {
    res.status = 404;
    res.set_content("not found", "text/plain");
    return;
  }
  sendBody(res, body, "application/octet-stream");
}

void fileServer::serveUpload(const httplib::Request& req, httplib::Response& res,
                             const httplib::ContentReader& reader) {
  ++m_requests;
  ++m_underWay;
  // Lowers the count on every way out of the handler, including the rejected uploads.
  struct leaving {
    std::atomic<int>& count;
    ~leaving() { --count; }
  } done{m_underWay};
  std::vector<upload> parts;
  std::string query = req.target.find('?') == std::string::npos
                          ? std::string()
                          : req.target.substr(req.target.find('?') + 1);
  std::map<std::string, std::string> params;
  // A key that occurs more than once keeps its last value.
  for (const auto& p : req.params) params[p.first] = p.second;
  // Read once, so an upload is treated the same from its first byte to its reply even if the
  // setting changes meanwhile.
  bool keep = m_keepBytes.load();
  // A request that is not multipart is refused without its body being read here.
  bool ok = req.is_multipart_form_data() &&
            reader(
                [&](const httplib::MultipartFormData& part) {
                  // A part's header opens a new entry, and the data that follows belongs to the
                  // last entry until the next header arrives.
                  parts.push_back(upload{query, params, part.name, part.filename,
                                         part.content_type, std::string(), 0});
                  return true;
                },
                [&](const char* data, std::size_t length) {
                  if (parts.empty()) return false;
                  if (keep) parts.back().bytes.append(data, length);
                  parts.back().size += length;
                  m_uploadRead += length;
                  // Waiting inside the callback holds back the next read, and returning false on a
                  // stop aborts the upload.
                  return pace(length);
                });
  if (!ok) {
    res.status = 400;
    res.set_content("bad upload", "text/plain");
    return;
  }
  auto file = std::find_if(parts.begin(), parts.end(),
                           [](const upload& u) { return u.partName == "sendfile"; });
  {
    // Recorded before the script and the part name are looked at, so uploads() also lists uploads
    // that are answered with a fault or refused for lacking a "sendfile" part. One that broke off
    // while being read is not listed.
    std::lock_guard<std::mutex> guard(m_lock);
    m_uploads.insert(m_uploads.end(), parts.begin(), parts.end());
  }
  if (answerFault(kUploadPath, res, 0)) return;
  if (file == parts.end()) {
    res.status = 400;
    res.set_content("no sendfile part", "text/plain");
    return;
  }
  // A missing or non-numeric uploadid becomes 0.
  long long uploadId = params.count("uploadid") ? std::atoll(params["uploadid"].c_str()) : 0;
  // The described address serves the upload back (when its bytes are kept).
  if (keep) putFile(uploadPath(file->fileName, uploadId), file->bytes);
  res.set_content(uploadReply(file->fileName, file->size, uploadId), "text/plain");
}

// Upload 7 of a.bin is served at "/files/7/a.bin". Uploads with the same id and name share one
// path, and the later one replaces the earlier.
std::string fileServer::uploadPath(const std::string& fileName, long long uploadId) {
  return "/files/" + std::to_string(uploadId) + "/" + fileName;
}

std::string fileServer::uploadReply(const std::string& fileName, std::size_t size,
                                    long long uploadId) const {
  nlohmann::ordered_json entry;
  entry["code"] = 0;
  entry["msg"] = "";
  entry["filename"] = fileName;
  entry["filesize"] = size;
  entry["burstFlag"] = 0;
  entry["url"] = baseUrl() + uploadPath(fileName, uploadId);
  nlohmann::ordered_json reply;
  reply["files"] = nlohmann::ordered_json::array({entry});
  // Bytes in the file name that are not valid UTF-8 are replaced; the default handler would throw
  // here.
  return reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace imtest
