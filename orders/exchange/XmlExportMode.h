#pragma once

#include "environment/Context.h"

namespace vigilo {

// The XML mode: the order of the command line (its first 15 characters) as
// "poj.xml" for the partner system, and its copy. It shows no window; an
// order that is not there is a warning and leaves no file.
class XmlExportMode {
public:
    explicit XmlExportMode(environment::Context& context) : m_context(context) {}

    void run() const;

private:
    environment::Context& m_context;
};

} // namespace vigilo
