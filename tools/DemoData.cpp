#include "tools/DemoData.h"

namespace vigilo::tools {

void fillDemoData(const QString&, const QDate&)
{
}

} // namespace vigilo::tools
