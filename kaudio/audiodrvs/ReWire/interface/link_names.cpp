// The link's object names from the module's string table.
#include "interface/link_names.h"

#include "device_string_ids.h"
#include "lang/lang_record.h"

namespace kx {

namespace {

const wchar_t* Text(UINT id) {
  const wchar_t* text = KernelString(id);
  return text ? text : L"";
}

}  // namespace

LinkNames ModuleLinkNames() {
  return {Text(IDS_SHARED_BLOCK_NAME), Text(IDS_DEVICE_EVENT_NAME), Text(IDS_DRIVER_EVENT_NAME)};
}

}  // namespace kx
