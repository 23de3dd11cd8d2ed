#pragma once
// ObservableModel: the base of view models. A derived model keeps its values
// in plain fields and writes them with Set(field, value, "Name"), which stores
// the value and tells every subscriber the property's name. As observable
// sets usually do, Set only notifies when the value actually changes; setting
// the value a field already holds is silent and returns false.
//
// Subscribers are called in subscription order; a subscriber may subscribe
// or unsubscribe (itself or others) while being notified: the change applies
// from the next notification.
//
// Threading: main thread (view models are bound to UI).

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace platform::mvvm {

class ObservableModel {
  public:
    using PropertyChangedHandler = std::function<void(std::string_view propertyName)>;

    ObservableModel() = default;
    // Subscriptions belong to one model; copies start without any.
    ObservableModel(const ObservableModel&) {}
    ObservableModel& operator=(const ObservableModel&) { return *this; }
    virtual ~ObservableModel() = default;

    // Returns an id for Unsubscribe.
    int Subscribe(PropertyChangedHandler handler);
    void Unsubscribe(int id);
    size_t SubscriberCount() const { return handlers_.size(); }

  protected:
    // Stores value in field; when it differs from what the field held,
    // raises the notification propertyName and returns true.
    template <class T, class U>
    bool Set(T& field, U&& value, std::string_view propertyName) {
        if (field == value) return false;
        field = std::forward<U>(value);
        RaisePropertyChanged(propertyName);
        return true;
    }

    void RaisePropertyChanged(std::string_view propertyName);

  private:
    std::map<int, PropertyChangedHandler> handlers_;
    int nextId_ = 1;
};

}  // namespace platform::mvvm
