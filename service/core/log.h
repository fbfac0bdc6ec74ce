// Logging set-up. Request logs go through redact.h so credentials never reach them.
#pragma once
#include <string>

namespace halovarde {

// "trace" … "off"; unknown levels fall back to "info".
void SetUpLogging(const std::string& level);

}  // namespace halovarde
