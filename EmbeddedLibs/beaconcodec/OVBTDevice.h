#pragma once

#include "EmbeddedLibs/beaconcodec/BeaconAdvertInfo.h"
#include "EmbeddedLibs/beaconcodec/OVBTAdvertisementData.h"
#include "EmbeddedLibs/beaconcodec/OVBTPeripheral.h"
#include "Platform/Foundation/Data.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Object.h"

#include <cstdint>
#include <memory>
#include <string>

// One discovery of a Bluetooth scan (peripheral, RSSI, advertisement data),
// recognised as one of the service's own beacons when its manufacturer data
// (company 0x011B, format 1, 2 or 4) or its encoded local name (20, 25 or 29
// characters with a valid checksum) carry a beacon record. Advertisements
// are untrusted: anything else leaves a plain device, never a failure.
class OVBTDevice : public foundation::Object {
public:
    static constexpr std::uint16_t kCompanyIdentifier = 0x011B;

    // Stores the three values, stamps lastSeen with the current date and runs
    // parseAdvertData().
    OVBTDevice(std::shared_ptr<OVBTPeripheral> peripheral, int rssi, OVBTAdvertisementData advertData);

    const std::shared_ptr<OVBTPeripheral>& peripheral() const { return peripheral_; }
    void setPeripheral(std::shared_ptr<OVBTPeripheral> peripheral) { peripheral_ = std::move(peripheral); }
    int rssi() const { return rssi_; }
    void setRssi(int rssi) { rssi_ = rssi; }
    const OVBTAdvertisementData& advertData() const { return advertData_; }
    void setAdvertData(OVBTAdvertisementData advertData) { advertData_ = std::move(advertData); }
    bool isBrannoxBeacon() const { return isBrannoxBeacon_; }
    void setIsBrannoxBeacon(bool isBrannoxBeacon) { isBrannoxBeacon_ = isBrannoxBeacon; }
    // The decoded record; meaningful only when isBrannoxBeacon().
    const BeaconAdvertInfo& brannoxInfo() const { return brannoxInfo_; }
    void setBrannoxInfo(const BeaconAdvertInfo& info) { brannoxInfo_ = info; }
    // True when the beacon advertised a version-5 record (20-character name).
    bool runningUpgradeImage() const { return runningUpgradeImage_; }
    void setRunningUpgradeImage(bool running) { runningUpgradeImage_ = running; }
    // False when the local name was an encoded record, not a title.
    bool hasValidName() const { return hasValidName_; }
    void setHasValidName(bool valid) { hasValidName_ = valid; }
    foundation::Date lastSeen() const { return lastSeen_; }
    void setLastSeen(foundation::Date date) { lastSeen_ = date; }

    // Bit 0 of the record's flags_H.
    bool hasConsole() const;
    // The record's major and minor when isBrannoxBeacon(), else 0.
    unsigned major() const;
    unsigned minor() const;
    // "66:55:44:33:22:11" (most significant byte first), or "--:--:--:--:--:--".
    std::string mac() const;
    // "major/minor" in decimal, or "--/--".
    std::string majorMinor() const;
    // The hardware type's display name, or "---" when not a beacon.
    std::string hwType() const;
    // The local name (or the peripheral's name) when hasValidName(), else
    // "Beacon"; followed by a blank and mac() when isBrannoxBeacon().
    std::string title() const;
    // "<Beacon 66:55:44:33:22:11 rssi=-60>" or "<Not an Brannox beacon>".
    std::string description() const override;

    // Recognises and decodes advertData(): manufacturer data first; the local
    // name only when the manufacturer data do not identify a beacon.
    void parseAdvertData();

    // Fills `info` from record bytes laid out in `version` (1, 2, 4 or 5).
    // Returns false, filling nothing, for any other version or when `data`
    // is shorter than that version's record (20, 19, 22 or 15 bytes).
    static bool fillBrannoxInfo(BeaconAdvertInfo& info, const foundation::Data& data, std::uint8_t version);

private:
    bool parseManufacturerData(const foundation::Data& data);
    void parseLocalName(const std::string& name);

    std::shared_ptr<OVBTPeripheral> peripheral_;
    int rssi_ = 0;
    OVBTAdvertisementData advertData_;
    bool isBrannoxBeacon_ = false;
    BeaconAdvertInfo brannoxInfo_;
    bool runningUpgradeImage_ = false;
    bool hasValidName_ = true;
    foundation::Date lastSeen_;
};

using OVBTDevicePtr = std::shared_ptr<OVBTDevice>;
