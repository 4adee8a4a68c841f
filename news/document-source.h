// Where the indexing's feeds and articles come from. Each fetch of a feed or an
// article, with the redirects it follows, is begun, its answers opened one by
// one (the first address, then each redirect's target), and ended; fetches nest,
// as the articles of a feed are fetched while the feed's answer is open.
#ifndef NEWS_DOCUMENT_SOURCE_H_
#define NEWS_DOCUMENT_SOURCE_H_

#include "support/url.h"
#include "support/urlconnection.h"

class DocumentSource {
 public:
  virtual ~DocumentSource() = default;

  // Begins the fetch whose first address is address.
  virtual void Begin(const char *address) = 0;

  // Fills *urlconn, as URLConnectionNew does, with the answer for u, made from
  // address, the hop-th address of the fetch begun last (hop 0 is the first).
  virtual void Open(int hop, const url *u, const char *address, urlconnection *urlconn) = 0;

  // Ends the fetch begun last, whose answers have all been disposed of.
  virtual void End() = 0;
};

// Fetches every answer on the spot, one at a time.
class DirectSource : public DocumentSource {
 public:
  void Begin(const char *) override {}
  void Open(int, const url *u, const char *, urlconnection *urlconn) override {
    URLConnectionNew(urlconn, u);
  }
  void End() override {}
};

#endif  // NEWS_DOCUMENT_SOURCE_H_
