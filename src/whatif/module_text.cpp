/*
 * Gives the embedded what-if module's text, or nothing when the build lacks it.
 */
#include "whatif/module_text.h"

#ifdef HDFE_WHATIF_MODULE
#include "whatif_module.inc"
#endif

namespace hdfe::whatif {

std::optional<std::string_view> whatIfModule() {
#ifdef HDFE_WHATIF_MODULE
  return kWhatIfModule;
#else
  return std::nullopt;
#endif
}

}  // namespace hdfe::whatif
