#pragma once

namespace vigilo::imports {

// What the TipCars form shows while an import works; every call comes from
// the form's thread, often enough to keep it repainted.
class TpcProgress {
public:
    virtual ~TpcProgress() = default;
    virtual void transferFileStarted() {}                          // "Zacatek"
    virtual void transferFileOffer(int position) { (void)position; }
    virtual void offerStarted(int position, int total) { (void)position; (void)total; }
    virtual void photoStarted(int handled, int total) { (void)handled; (void)total; } // "fotky: n/total"
    virtual void imported(int count) { (void)count; }               // "naimportováno vozidel: n"
    virtual void busy(bool on) { (void)on; }
};

} // namespace vigilo::imports
