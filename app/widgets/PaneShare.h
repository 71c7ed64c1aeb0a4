// The size of a pane beside the editor as a share of the window's client: the size the user gave it
// and the client length it was given in. When the window grows or shrinks (maximized, restored,
// dragged larger) the pane keeps its share, within the limits of the window; the size it had in the
// window it was set in is what is stored and comes back at the next start.
#pragma once

class TPaneShare {
public:
  // The pane was given `size` while the client was `client` long (by the user or the settings).
  void Set(int size, int client);
  bool Empty() const { return client_ <= 0; }
  // The size the pane was set to, in the client it was set in.
  int Size() const { return size_; }
  int Client() const { return client_; }
  // The pane's size as it stands now: a size other than the one last set or fitted is a new choice
  // (a splitter drag, a dock site made wider) and becomes the share.
  void Follow(int size, int client) {
    if (size != current_) Set(size, client);
  }
  // The pane was given `size` to fit the window: its share stays.
  void Fitted(int size) { current_ = size; }
  // The pane's size in a client `client` long: its share of it, rounded, at least `minSize`, and
  // leaving at least `keep` of the client to the rest (minSize wins in a client too small for both).
  // Without a share: minSize.
  int SizeFor(int client, int minSize, int keep) const;

private:
  int size_ = 0, client_ = 0, current_ = -1;
};
