#pragma once

#include "TestInstallation.h"

#include "print/ProtocolPrint.h"
#include "print/WatchPrint.h"
#include "watch/DiscountWatch.h"
#include "watch/ExpiryWatch.h"

namespace vigilo::test {

// The scratch table of a printout, written as the windows' print buttons
// write it: by the system's own watches and printing code.
class Printouts {
public:
    explicit Printouts(TestInstallation& inst) : m_inst(inst) {}

    print::WatchPrint watchPrint()
    {
        return print::WatchPrint(m_inst.session, m_inst.context.identity, m_inst.context.settings,
                                 m_inst.context.programDirectory, m_inst.dialogs);
    }

    // The vehicles whose discount is due today.
    void discountList()
    {
        watch::DiscountWatch(*m_inst.data, m_inst.context.settings, m_inst.clock).runQuery();
        watchPrint().writeDiscountList(m_inst.data->QueryPrehledy);
    }

    // The STK or insurance list of the vehicles on offer; returns its lines.
    QStringList expiryList(watch::ExpiryWatch::Kind kind)
    {
        store::Query& offered = m_inst.data->QueryPrehledy;
        offered.close();
        offered.setAlias(m_inst.data->alias());
        watch::ExpiryWatch::openOfferedVehicles(offered);
        const QStringList lines =
            watch::ExpiryWatch(kind, m_inst.context.settings, m_inst.clock.today()).build(offered).lines;
        watchPrint().writeExpiryList(lines);
        return lines;
    }

    // The protocol row of the maintenance window's Tisk. No print program is
    // installed here, so the start is refused; that message is forgotten.
    void protocol(const QString& mode, const QString& typed, bool buyout, const QString& reason)
    {
        print::ProtocolPrint(*m_inst.data, m_inst.context.identity, m_inst.context.settings, m_inst.clock,
                             m_inst.programDirectory(), m_inst.dialogs)
            .print({mode, typed, buyout, reason});
        m_inst.dialogs.clear();
    }

private:
    TestInstallation& m_inst;
};

} // namespace vigilo::test
