#pragma once

#include "environment/Settings.h"

// The texts only the order maintenance window shows.
namespace vigilo::maintenance::texts {

using environment::Text;

// Shown in Czech whatever the language.
inline const QString kStornoHint = QStringLiteral(
    "Pokud chcete vytisknout PROTOKOL O STORNU vyplňte políčko důvod storna a klikněte na tlačítko TISK. "
    "Až po-té klikněte na tlačítko PROVÉST storno.");
inline const QString kStornoHintCaption = QStringLiteral("Upozornění ...");

// Design texts of the window.
inline const QString kDesignTitle = QStringLiteral("Výmaz  vozidla z evidence");
inline const QString kDesignExecute = QStringLiteral(" Smazat");
inline const QString kDesignCancel = QStringLiteral(" Zavřít");
inline const QString kLabelCJ = QStringLiteral("Zadejte číslo smlouvy a stiskněte ENTER  ");
inline const QString kLabelNewNumber = QStringLiteral("Zadejte NOVÉ číslo zakázky  ");
inline const QString kLabelReason = QStringLiteral("Důvod");
inline const QString kPrint = QStringLiteral("Tisk");
inline const QString kCreateCopy = QStringLiteral("Vytvořit kopii vozidla a převést vozidlo na VÝKUP");
inline const QString kReturnSource = QStringLiteral("Původní zakázku převést do vrácených vozidel");

// Execute without an order number.
inline const Text kNoNumber{QStringLiteral("Nebylo zadáno číslo zakázky !"),
                            QStringLiteral("Nebolo zadané číslo zákazky! ")};

} // namespace vigilo::maintenance::texts
