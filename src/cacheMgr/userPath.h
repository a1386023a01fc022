// enUserPath: selector of the signed-in user's folders (userDb::setPath,
// userDb::getPath, IlogicMgr::getPath).
#ifndef IMSDK_CACHEMGR_USERPATH_H
#define IMSDK_CACHEMGR_USERPATH_H

namespace imsdk {

enum enUserPath {
  user_dbPath = 0,     // user root + "db/"
  user_audioPath = 1,  // user root + "audio/"
  user_cachePath = 2,  // user root + "cache/"
  user_imgPath = 3,    // user root + "image/"
  user_filePath = 4,   // user root + "file/"
  user_videoPath = 5,  // user root + "video/"
  user_rootPath = 6,   // root path + user id + "/"
};

}  // namespace imsdk

#endif
