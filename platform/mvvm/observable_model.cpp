#include "platform/mvvm/observable_model.h"

#include <vector>

namespace platform::mvvm {

int ObservableModel::Subscribe(PropertyChangedHandler handler) {
    int id = nextId_++;
    if (handler) handlers_.emplace(id, std::move(handler));
    return id;
}

void ObservableModel::Unsubscribe(int id) {
    handlers_.erase(id);
}

void ObservableModel::RaisePropertyChanged(std::string_view propertyName) {
    // A snapshot, so handlers may change the subscriptions while they run.
    std::vector<PropertyChangedHandler> snapshot;
    snapshot.reserve(handlers_.size());
    for (auto& [id, h] : handlers_) snapshot.push_back(h);
    for (auto& h : snapshot) h(propertyName);
}

}  // namespace platform::mvvm
