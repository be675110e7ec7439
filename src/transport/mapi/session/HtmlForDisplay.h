#pragma once

#include <QString>

namespace quorvel::transport::mapi {

// Makes a message's HTML safe to show without fetching anything: a viewer that loads a remote image
// tells the sender that (and when) the message was opened.
class HtmlForDisplay {
public:
    // html without scripts, frames, objects, embeds, applets, <link>, <base> and refreshing <meta>,
    // without event handler attributes, with every src / background / srcset / poster (and the like)
    // that is not an inline cid: or data: reference removed, and with CSS url(...) references (other
    // than cid: / data:) and @import rules taken out of style sheets and style attributes.
    static QString sanitize(const QString& html);
};

} // namespace quorvel::transport::mapi
