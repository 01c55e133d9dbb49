#pragma once

#include "environment/Settings.h"
#include "tools/MorningLists.h"

#include <QDate>
#include <QString>

#include <vector>

namespace vigilo::tools {

// The morning mail of one installation, put together from the lists of its
// environments: what is due in the subject, the tables as plain text and as
// HTML.
struct MailContent {
    QString subject;
    QString text; // lines ended by CR LF
    QString html;
};

struct MailOccasion {
    QString lotName; // the trade name of the installation's identity
    QDate day;
    environment::Language language = environment::Language::Czech;
    bool withPdf = false; // the lists go along as PDF
};

// "3 slevy, 2 STK, 1 ručení — Autobazar Vigilo s.r.o., 14.12.2026"
QString mailSubject(int discounts, int stk, int insurance, const MailOccasion& occasion);

MailContent composeMail(const std::vector<EnvironmentLists>& environments, const MailOccasion& occasion);

} // namespace vigilo::tools
