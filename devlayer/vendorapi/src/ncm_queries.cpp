// Texts of the configuration manager's results, and the one question the
// layer asks it: is a board of the special DM3 model installed.
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>

#include "vendor/ncm.h"
#include "vendorapi/dumps.h"
#include "vendorapi/wrappers.h"
#include "wrapper_support.h"

namespace {

// Turns configuration manager result codes into names, dumps its name lists, and finds out once
// per process whether a device of this model is installed. AskDm3 walks the installed devices of
// the DM3 family and compares their model numbers. IsDm3BoardPresent runs it for the first caller
// and keeps the answer, including a false that came from a failed query.
constexpr uint32_t kSpecialDm3Model = 0x8029;

bool AskDm3() {
  char familyName[] = "DM3";
  char propertyName[] = "ModelNumber";
  NCMFamily family{familyName, nullptr};
  NCMProperty property{propertyName, nullptr};
  NCMDevice* devices = nullptr;
  if (NCM_GetInstalledDevices(&family, &devices) != NCM_SUCCESS) return false;
  for (NCMDevice* device = devices; device; device = device->next) {
    // Made afresh for each device, with its own size in the first member and a null data pointer,
    // so nothing carries over from the device before.
    NCMValueEx value{sizeof(NCMValueEx), 0, nullptr};
    // One device that cannot be queried ends the search with false; the devices after it are not
    // looked at.
    if (NCM_GetValueEx(&family, device, &property, &value) != NCM_SUCCESS) return false;
    if (value.dataValue && *static_cast<const uint32_t*>(value.dataValue) == kSpecialDm3Model) return true;
  }
  return false;
}

}  // namespace

const char* NcmResultToStr(int code) {
  static const char* const kNames[] = {
      "NCM_SUCCESS", "NCME_GENERAL", "NCME_DUP_DEVICE", "NCME_INVALID_BUFF", "NCME_SETTING_DEFAULTS",
      "NCME_BAD_DATA_TYPE", "NCME_BAD_DATA_LOC", "NCME_DATA_NOT_FOUND", "NCME_GLOAD_LIB", "NCME_DM3_LIB",
      "NCME_REG_CALLBK", "NCME_BRD_DETECT", "NCME_NO_RESOURCES", "NCME_NO_INF", "NCME_MEM_ALLOC", "NCME_BAD_INF",
      "NCME_OPENING_SCM", "NCME_OPENING_DLGC_SVC", "NCME_STARTING_DLGC_SVC", "NCME_STOPPING_DLGC_SVC",
      "NCME_QUERY_SVC_STATUS", "NCME_CHANGE_SVC_STATUS", "NCME_UNKNOWN_SERVICE_TYPE", "NCME_INVALID_DEVICE",
      "NCME_INVALID_FAMILY", "NCME_INVALID_INPUTS", "NCME_DETECTOR_LIB_NOT_FOUND", "NCME_DETECTOR_FCN_NOT_FOUND",
      "NCME_CTBB_LIB", "NCME_CTBB_DEVICESDETECTED", "NCME_CTBB_USERAPPLY", "NCME_CTBB_TRANSACTION_ERROR",
      "NCME_CTBB_TRANSACTION_OVERFLOW", "NCME_DLGSERVICE_LIB", "NCME_ACCESS_DENIED", "NCME_ADD_DEVICE",
      "NCME_MULTI_PCDS", "NCME_MODEL_NAME", "NCME_SET_BUSCAPABILITIES", "NCME_BUFFER_TOO_SMALL", "NCME_INVALID_ARG",
      "NCME_PCD_SELECTION", "NCME_SAVE_CONFIG", "NCME_REUSE_CONFIG", "NCME_SP", "NCME_OUTSIDE_VARIABLE_DOMAIN",
      "NCME_DEPENDENT_SERVICES_RUNNING", "NCME_EXTENDED_ERROR", "NCME_SYSTEMERROR", "NCME_REMOTE_REG_ERROR",
      "NCME_LAST"};
  // Codes index the table directly, so a new code without a name stops the build. Only the count
  // is checked, not the order.
  static_assert(std::size(kNames) == NCME_LAST + 1);
  return code >= 0 && code <= NCME_LAST ? kNames[code] : "Unknown";
}

void dumpNcmList(LOGWRITEF w, NCM_NAME_NODE** list) {
  if (!Readable(list, sizeof *list)) return;
  NCM_NAME_NODE* head;
  std::memcpy(&head, list, sizeof head);
  dumpNcmString(w, head);
}

// The first caller asks; callers that come while it asks wait for its answer.
bool IsDm3BoardPresent() {
  static std::mutex lock;
  static std::condition_variable known;
  static bool asked = false, answered = false, answer = false;
  std::unique_lock guard(lock);
  if (asked) {
    // The predicate is tested before sleeping, so a caller that comes after the answer returns at
    // once.
    known.wait(guard, [] { return answered; });
    return answer;
  }
  asked = true;
  // The query runs without the lock; asked is already set, so no second caller can start another
  // one.
  guard.unlock();
  bool result = AskDm3();
  guard.lock();
  answer = result;
  answered = true;
  known.notify_all();
  return answer;
}
