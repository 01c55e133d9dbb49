// Renders the three watch windows with a realistic lot into PNG files:
//   watch_screenshots DIRECTORY
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include "TestInstallation.h"
#include "WatchRows.h"

#include "Vigilo_Form/Vigilo_Form.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>

using namespace vigilo;
using test::Fields;

namespace {

const QDate kToday(2024, 12, 9);
const QString kOnOffer = QStringLiteral("nabízeno");

struct Car {
    const char* number;
    const char* makeModel;
    const char* year;
    const char* plate;
    const char* colour;
    const char* fuel;
    const char* km;
    const char* vin;
    const char* seller;
    const char* stkDo;
    const char* insuranceEnd;
    qint64 price;
    qint64 discounted;
    int discountDaysAgo; // negative: not planned
    const char* contract;
};

const Car kLot[] = {
    {"231/24", "Škoda Octavia Combi 2.0 TDI", "2019", "8B4 2211", "šedá metalíza", "nafta", "148500",
     "TMBJJ7NE5K0123456", "Procházka Martin, Brno", "03/2025", "31.12.2024", 389000, 369000, 0, "ZPROSTREDKOVANI"},
    {"V228/24", "Volkswagen Golf 1.5 TSI", "2020", "7B9 4410", "bílá", "benzín", "61200", "WVWZZZCDZLW012345",
     "Autoservis Horák s.r.o.", "11/2024", "15.12.2024", 429000, 409000, 0, "VYKUP"},
    {"219/24", "Ford Focus 1.6 Ti-VCT", "2014", "2BH 7788", "modrá", "benzín", "172300", "WF0LXXGCBLEU12345",
     "Veselá Jana, Kuřim", "", "", 159000, 149000, 2, "ZPROSTREDKOVANI"},
    {"V214/24", "Hyundai i30 1.4 CVVT", "2016", "3BA 1020", "červená", "benzín", "98000", "TMAD351UAGJ012345",
     "Leasing Morava a.s.", "12/2024", "1.12.2024", 219000, 199000, 5, "VYKUP"},
    {"207/24", "Toyota Yaris 1.33 VVT-i", "2012", "1BM 5005", "stříbrná", "benzín", "121000",
     "VNKKL98370A012345", "Kratochvíl Pavel, Blansko", "01/2025", "9.12.2024", 149000, 139000, 9, "ZPROSTREDKOVANI"},
    {"198/24", "Peugeot 308 SW 1.6 HDi", "2015", "9B2 3131", "černá metalíza", "nafta", "205800",
     "VF34E9HR8FS012345", "Dušková Eva, Tišnov", "02/2026", "30.6.2025", 189000, 175000, 16, "ZPROSTREDKOVANI"},
    {"190/24", "Kia Ceed 1.6 CRDi", "2017", "6B3 0909", "bílá", "nafta", "134700", "U5YHN516AHL012345",
     "Malý Tomáš, Brno", "10/2024", "", 249000, 239000, -1, "ZPROSTREDKOVANI"},
    {"V185/24", "Dacia Duster 1.5 dCi 4x4", "2018", "5B8 6262", "oranžová", "nafta", "99400",
     "UU1HSDAG65J012345", "Autocentrum Jih s.r.o.", "12/2024", "28.2.2025", 299000, 289000, -1, "VYKUP"},
};

void fillLot(test::OrderRows& rows)
{
    for (const Car& car : kLot) {
        const QVariant datSlevy = car.discountDaysAgo < 0 ? QVariant(QDate(1899, 12, 30))
                                                          : QVariant(kToday.addDays(-car.discountDaysAgo));
        rows.overview({{"CIS_ZAK", car.number},
                       {"ZNACKA_TYP", car.makeModel},
                       {"ROKVYR", car.year},
                       {"TACH_KM", car.km},
                       {"PRODEJ_CENA", car.price},
                       {"DAT_PRIJETI", kToday.addDays(-60 - car.discountDaysAgo)},
                       {"TYP_SMLOUVY", car.contract},
                       {"SLEVA_CENA", car.discounted},
                       {"DAT_SLEVY", datSlevy},
                       {"BARVA", car.colour},
                       {"SPZ", car.plate},
                       {"PALIVO", car.fuel},
                       {"STK_DO", car.stkDo},
                       {"OBSAH", "1598"},
                       {"VYKON", "85"},
                       {"VIN", car.vin},
                       {"PRODAVAJICI", car.seller},
                       {"STAV_ZAKAZKY", kOnOffer},
                       {"PROVOZ_OD", QString("4/") + car.year},
                       {"REZ_PREHL5", QString("5#manuál#klima#ABS#4x airbag#el. okna#") + "########"
                                          + car.insuranceEnd}});
        rows.intake({{"CIS_ZAK", car.number}, {"AKTUAL_CENA", QString::number(car.price)}});
    }
    // Sold vehicles never show up.
    rows.overview({{"CIS_ZAK", "150/24"}, {"ZNACKA_TYP", "Opel Astra 1.4"}, {"STAV_ZAKAZKY", "prodáno"},
                   {"DAT_SLEVY", kToday}, {"STK_DO", "01/2020"}});
}

bool render(const QString& argument, const QString& file)
{
    test::TestInstallation inst{kToday};
    inst.setSetting("DALSI", "STK_Mes_dopredu", "1");
    inst.setSetting("DALSI", "Upozornit_pov_ruc_nevyplnene", "1");
    test::OrderRows rows{inst.session};
    fillLot(rows);
    TForm_Vigilo form(inst.context, *inst.data, [](app::ModeAction) {});
    if (!form.FormCreate(argument) || !form.FormShow()) {
        std::fprintf(stderr, "%s: the window was not shown\n", qPrintable(argument));
        return false;
    }
    form.show();
    QApplication::processEvents();
    if (!form.grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: watch_screenshots DIRECTORY\n");
        return 2;
    }
    const QString directory = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(directory);
    const bool ok = render("HLIDANI", directory + "hlidani-slev.png")
        && render("HLIDANI_STK", directory + "hlidani-stk.png")
        && render("HLIDANI_RUCENI", directory + "hlidani-ruceni.png");
    return ok ? 0 : 1;
}
