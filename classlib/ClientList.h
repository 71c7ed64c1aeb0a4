// Typed clients of a model: a model keeps a TClientList of one small client interface and tells
// its clients through it; a client that goes away leaves every list it is on by itself, so neither
// side can hold a dangling pointer to the other.
#pragma once
#include <algorithm>
#include <cstddef>
#include <type_traits>
#include <vector>

class TModelClient;

// What a client needs of a list it is on: to be forgotten when it is destroyed.
class TClientListBase {
public:
  virtual void Forget(TModelClient* client) = 0;

protected:
  ~TClientListBase() = default;
  static void Link(TModelClient* client, TClientListBase* list);
  static void Unlink(TModelClient* client, TClientListBase* list);
};

// Base of every client interface.
class TModelClient {
public:
  TModelClient() = default;
  TModelClient(const TModelClient&) = delete;
  TModelClient& operator=(const TModelClient&) = delete;
  virtual ~TModelClient() {
    // Forget() unlinks the list from lists_: work on a copy.
    const std::vector<TClientListBase*> lists = lists_;
    for (TClientListBase* list : lists) list->Forget(this);
  }

private:
  friend class TClientListBase;
  std::vector<TClientListBase*> lists_;
};

inline void TClientListBase::Link(TModelClient* client, TClientListBase* list) { client->lists_.push_back(list); }
inline void TClientListBase::Unlink(TModelClient* client, TClientListBase* list) {
  auto& lists = client->lists_;
  auto it = std::find(lists.begin(), lists.end(), list);
  if (it != lists.end()) lists.erase(it);
}

// The clients of one model, in the order they were added. A client may add or remove clients (also
// itself) while it is being told something: clients removed meanwhile are not told, clients added
// meanwhile are told from the next notification on.
template <class TClient>
class TClientList final : private TClientListBase {
  static_assert(std::is_base_of_v<TModelClient, TClient>, "a client interface derives from TModelClient");

public:
  TClientList() = default;
  TClientList(const TClientList&) = delete;
  TClientList& operator=(const TClientList&) = delete;
  ~TClientList() { Clear(); }

  // False when the client was listed already.
  bool Add(TClient* client) {
    if (!client || Contains(client)) return false;
    clients_.push_back(client);
    Link(static_cast<TModelClient*>(client), this);
    return true;
  }
  // False when the client was not listed.
  bool Remove(TClient* client) { return client && Drop(static_cast<TModelClient*>(client)); }
  bool Contains(const TClient* client) const {
    return client && std::find(clients_.begin(), clients_.end(), client) != clients_.end();
  }
  // The client's place among the listed clients; -1 when not listed.
  int IndexOf(const TClient* client) const {
    int index = 0;
    for (TClient* c : clients_) {
      if (!c) continue;
      if (c == client) return index;
      ++index;
    }
    return -1;
  }
  size_t Count() const {
    return static_cast<size_t>(std::count_if(clients_.begin(), clients_.end(), [](TClient* c) { return c; }));
  }
  bool Empty() const { return Count() == 0; }
  // Unlinks every client without telling it anything.
  void Clear() {
    for (TClient*& c : clients_)
      if (c) Unlink(static_cast<TModelClient*>(c), this);
    clients_.clear();
  }

  // Calls f(client) for each client listed now and still listed when its turn comes.
  template <class F>
  void Notify(F&& f) {
    ++depth_;
    struct Leave {
      TClientList* list;
      ~Leave() {
        if (--list->depth_ == 0)
          list->clients_.erase(std::remove(list->clients_.begin(), list->clients_.end(), nullptr),
                               list->clients_.end());
      }
    } leave{this};
    const size_t count = clients_.size();
    for (size_t i = 0; i < count; ++i)
      if (TClient* c = clients_[i]) f(*c);
  }

private:
  void Forget(TModelClient* client) override { Drop(client); }
  bool Drop(TModelClient* client) {
    auto it = std::find_if(clients_.begin(), clients_.end(),
                           [&](TClient* c) { return c && static_cast<TModelClient*>(c) == client; });
    if (it == clients_.end()) return false;
    Unlink(client, this);
    if (depth_ > 0)
      *it = nullptr;  // the loop in Notify is running over the vector
    else
      clients_.erase(it);
    return true;
  }

  std::vector<TClient*> clients_;
  int depth_ = 0;
};
