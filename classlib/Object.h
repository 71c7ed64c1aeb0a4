// The root of the class hierarchy and the event types shared by all classes.
#pragma once
#include <functional>

class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// Events are plain callables; the first argument is always the sender. An unassigned event is empty
// and is simply not fired.
using TNotifyEvent = std::function<void(TObject* Sender)>;

template <class Event, class... Args>
inline void Fire(const Event& event, Args&&... args) {
  if (event) event(std::forward<Args>(args)...);
}
