// The plug-in's feature entry points. Empty while the features are not
// part of the library.
#include "plugin/zujFeatures.h"

namespace imsdkzuj {

const zujFeatures g_zujFeatures = {
    nullptr,  // pushRooms
    nullptr,  // initEntIDandOrgTmp
    nullptr,  // localSearch
    nullptr,  // reContactList
    nullptr,  // initEntOrg
    nullptr,  // msgStore
    nullptr,  // sentMessage
    nullptr,  // gotMessages
};

}  // namespace imsdkzuj
