// CLocker: POSIX mutex with default attributes.
#include "core/CLocker.h"

namespace imsdk {

CLocker::CLocker() { pthread_mutex_init(&m_mutex, nullptr); }

CLocker::~CLocker() { pthread_mutex_destroy(&m_mutex); }

void CLocker::lock() { pthread_mutex_lock(&m_mutex); }

void CLocker::unlock() { pthread_mutex_unlock(&m_mutex); }

}  // namespace imsdk
