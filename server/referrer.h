#pragma once

// Where a command was called from.
enum Referrer {
    HttpReferrer = 0,
    WebSocketReferrer = 1,
};
