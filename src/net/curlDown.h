// curlDown: one HTTP download into a local file. The target is a name in a
// folder its caller walked to and checked (ownerOnly::openFolderOf), held as
// a descriptor: the data goes to a working file made in that folder (the
// target's name less its last two characters, or a unique name when that
// one is taken) and takes the target's name there (renameat) only when the
// whole transfer succeeded, so a failed download never touches the target;
// the working file of a failed or cancelled one is removed. Nothing is
// opened, renamed or removed by a path from the process's root. A first chunk that is an
// HTML page ("<html>" and "<head>") is taken as the server's "file no longer kept" answer. A
// file is at most the size its description names, or kMaxFileBytes when none is known: a
// larger one fails, whether its length was announced or not.
#ifndef IMSDK_NET_CURLDOWN_H
#define IMSDK_NET_CURLDOWN_H

#include <cstdio>
#include <string>

#include "net/iFileTrans.h"

namespace imsdk {

class curlDown : public iFileTrans {
 public:
  // m_pageCode after a first chunk recognised as an HTML page.
  static const int32 kHtmlPage = 404;
  // The largest file a download takes when its size is not known: the
  // largest size a file description can name (a 32-bit count).
  static constexpr int64 kMaxFileBytes = 0x7FFFFFFF;

  // folderFd: the folder the file lands in (not owned; it must outlive the
  // job); targetPath: the target's path, whose last component is its name
  // in that folder.
  curlDown(IClient* client, std::atomic<bool>* cancel, const std::string& url, int folderFd,
           const std::string& targetPath);
  ~curlDown() override;

  // Runs the download; true when the target holds the whole file. A
  // download that fails or is cancelled (a cancel aborts it) removes the
  // working file it made, so it leaves nothing behind; the target is not
  // touched.
  bool exec();
  // One transfer of url into the working file; false before any traffic
  // when cancelled.
  bool GetURLDataBycurl(const std::string& url);
  bool CurlInit(const std::string& url);
  // The file's size as its description names it; 0 or less: not known.
  void setExpectedSize(int64 bytes);

  static size_t writer(char* data, size_t size, size_t count, void* job);
  static int progress(void* job, curl_off_t downloadTotal, curl_off_t downloaded,
                      curl_off_t uploadTotal, curl_off_t uploaded);

  // 404 when the first chunk was an HTML page, else 0.
  int32 m_pageCode;
  // Result of the last curl_easy_perform.
  int32 m_curlCode;
  // The working file's name in the folder (after exec: the one actually
  // used).
  std::string m_workName;

 private:
  // Makes the file name in the folder exclusively (ownerOnly::openIn): a
  // descriptor, or -1 (errno set).
  int createExclusive(const std::string& name);
  // Creates the working file exclusively, or a unique file beside the
  // target when its name is taken.
  bool openWorkFile();
  // Closes the working file; false when buffered data could not be written.
  bool closeWorkFile();
  // Removes the working file this download made, if any (never a file
  // that was there before).
  void removeWorkFile();
  size_t write(const char* data, size_t length);

  std::string m_url;
  int m_folderFd;
  std::string m_targetPath;  // for the log
  std::string m_target;      // the target's name in the folder
  std::FILE* m_file;
  // m_workName names a file this download created.
  bool m_workMade;
  bool m_bFirstData;
  int64 m_maxBytes;
  int64 m_written;
};

}  // namespace imsdk

#endif
