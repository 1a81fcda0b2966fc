/*
 * Switches the port between two rates: a chosen one once a load has succeeded, and the port
 * dialog's again later. choose() only stores a rate; operationEnded() applies it through
 * runAtAppRate(). atAppRate_ records that there is a switch for backToLoaderRate() to undo.
 */
#include "loader/app_speed.h"

#include "hexload/hex_load.h"
#include "loader/loader_controls.h"
#include "protocol/baud_rates.h"
#include "serial/port_selection.h"
#include "serial/serial_link.h"

namespace qs {

AppSpeed::AppSpeed(MainControls& ui, SerialLink& serial, PortSelection& ports, LoaderControls& loader, HexLoad& hexLoad)
    : ui_(ui), serial_(serial), ports_(ports), loader_(loader), hexLoad_(hexLoad) {
    std::vector<const char*> captions{"off"};
    captions.insert(captions.end(), kBaudTexts.begin(), kBaudTexts.end());
    for (std::size_t i = 0; i < captions.size(); ++i) {
        auto item = std::make_unique<MenuItem>("Afteraload_" + std::string(captions[i]));
        item->setCaption(captions[i]);
        item->radioGroup = kRadioGroup;
        item->setChecked(i == 0);
        item->onClick = [this, i] { choose(i); };
        // The menu keeps raw pointers while items_ owns the objects, which is why the destructor
        // empties the menu first.
        ui_.Afteraload1.children.push_back(item.get());
        items_.push_back(std::move(item));
    }
}

AppSpeed::~AppSpeed() { ui_.Afteraload1.children.clear(); }

void AppSpeed::choose(std::size_t index) {
    MainControls::checkRadio(*items_[index], ui_.Afteraload1);
    // "off" shifts the menu by one against the rates: item 1 is kBaudTexts[0].
    rate_ = index == 0 ? 0 : baudRateFromText(kBaudTexts[index - 1]);
}

void AppSpeed::operationEnded() {
    if (hexLoad_.startedCount() == handledLoads_) return;
    const FileLoader* loader = hexLoad_.endedWorker(hexLoad_.startedCount());
    // Returning before the count is stored leaves this load to be judged by a later call.
    if (!loader) return;
    handledLoads_ = hexLoad_.startedCount();
    const bool load = !loader->loaderCommand().empty() && loader->loaderCommand()[0] == 'L';
    if (load && loader->verdict() == LoadVerdict::Done && rate_ != 0 && serial_.portOpen()) runAtAppRate();
}

void AppSpeed::runAtAppRate() {
    loader_.RunButtonClick();
    ports_.ShowPortSetting(ports_.selectedPortName(), serial_.ChangeBaudRate(rate_));
    atAppRate_ = true;
}

void AppSpeed::backToLoaderRate() {
    if (!atAppRate_) return;
    atAppRate_ = false;
    // The rate is read from the dialog now, not remembered from before the switch.
    ports_.ShowPortSetting(ports_.selectedPortName(), serial_.ChangeBaudRate(ports_.selectedRate()));
}

}  // namespace qs
