// A loopback asset-tag stream, as the sample editor service's tag service
// would serve it: Socket.IO 4 with the older Engine.IO revision allowed
// (allowEIO3: its clients send the pings), at the stream path
// /streams/v1beta1/tracking/websocket, namespace "/locations".
//
// Start:   node server.js [--port N] [--ping-interval MS] [--ping-timeout MS] [--token TOKEN]
//          (or TAG_SERVER_PORT, TAG_SERVER_PING_INTERVAL, TAG_SERVER_PING_TIMEOUT,
//          TAG_SERVER_TOKEN). It listens on 127.0.0.1; port 0 (the default)
//          picks a free one. The first line on stdout is "listening <port>".
//
// Stream:  "authenticate" with {"token", "locationID"} or
//          {"authentication": {"token", "user_email", "user_type"}, "locationID"}
//          answers "authenticated" when the token and location are known, else
//          "unauthenticated". "subscribe" / "unsubscribe" with {"locationID"} plus
//          one of "mac", "mapID", "labelID" (a label's "id"); a subscribe made
//          after authentication answers "assets" with the matching assets.
//          Moves reach every socket with a matching subscription as
//          "asset_update", removals as "asset_delete".
//
// Control: one command per line on stdin:
//            move <mac> <x> <y> [<map id>]   moves an asset (asset_update)
//            delete <mac>                    removes an asset (asset_delete)
//            restart                         drops every connection, as a restart
//                                            would, and goes on listening
//            kick                            disconnects every socket of "/locations"
//                                            server-side (the client gets
//                                            "41/locations,") and keeps its
//                                            Engine.IO connection open
//          Every step is reported as a line on stdout: "connection <sid>",
//          "heartbeat <sid>", "authenticated <location>", "unauthenticated",
//          "subscribed <json>", "unsubscribed <json>", "moved <mac>", "deleted <mac>",
//          "restarted", "kicked", "disconnect <reason>".

"use strict";

const http = require("http");
const readline = require("readline");
const { Server } = require("socket.io");

function option(name, environmentName, fallback) {
  const index = process.argv.indexOf(`--${name}`);
  if (index >= 0 && index + 1 < process.argv.length) return process.argv[index + 1];
  return process.env[environmentName] ?? fallback;
}

const port = Number(option("port", "TAG_SERVER_PORT", "0"));
const pingInterval = Number(option("ping-interval", "TAG_SERVER_PING_INTERVAL", "25000"));
const pingTimeout = Number(option("ping-timeout", "TAG_SERVER_PING_TIMEOUT", "20000"));
const token = option("token", "TAG_SERVER_TOKEN", "sample-token");
// The location and its asset tags come from the sample building, which the
// sample editor service serves too; positions there are in metres.
const building = require("../Building/building.json");
const locationID = building.location;

function asset(tag) {
  return {
    mac: tag.mac,
    name: tag.name,
    external_id: tag.external_id,
    in_use: tag.in_use,
    tags: tag.labels.map(([id, label]) => ({ id, name: label })),
    calculations: {
      default: {
        location: {
          x: tag.x * building.units_per_meter,
          y: tag.y * building.units_per_meter,
          map_id: tag.map,
          location_id: locationID,
        },
        timestamp: Date.now() / 1000,
      },
    },
  };
}

const assets = new Map(building.tags.map((tag) => [tag.mac, asset(tag)]));

function matches(subscription, entry) {
  if (subscription.locationID !== locationID) return false;
  if (subscription.mac !== undefined) return entry.mac === subscription.mac;
  if (subscription.mapID !== undefined) return entry.calculations.default.location.map_id === subscription.mapID;
  if (subscription.labelID !== undefined) return entry.tags.some((label) => label.id === subscription.labelID);
  return false;
}

function sameSubscription(a, b) {
  return a.locationID === b.locationID && a.mac === b.mac && a.mapID === b.mapID && a.labelID === b.labelID;
}

function isObject(value) {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

const httpServer = http.createServer();
const io = new Server(httpServer, {
  path: "/streams/v1beta1/tracking/websocket/socket.io",
  allowEIO3: true,
  transports: ["websocket"],
  pingInterval,
  pingTimeout,
});

io.engine.on("connection", (connection) => {
  console.log(`connection ${connection.id}`);
  connection.on("heartbeat", () => console.log(`heartbeat ${connection.id}`));
});

const locations = io.of("/locations");
locations.on("connection", (socket) => {
  socket.data.subscriptions = [];
  socket.data.authenticated = false;

  socket.on("authenticate", (item) => {
    const given = isObject(item) ? (isObject(item.authentication) ? item.authentication.token : item.token) : undefined;
    if (given === token && item.locationID === locationID) {
      socket.data.authenticated = true;
      console.log(`authenticated ${item.locationID}`);
      socket.emit("authenticated", { locationID });
    } else {
      socket.data.authenticated = false;
      console.log("unauthenticated");
      socket.emit("unauthenticated", { message: "invalid token or location" });
    }
  });

  socket.on("subscribe", (item) => {
    if (!isObject(item) || !socket.data.authenticated) return;
    socket.data.subscriptions.push(item);
    console.log(`subscribed ${JSON.stringify(item)}`);
    socket.emit("assets", [...assets.values()].filter((entry) => matches(item, entry)));
  });

  socket.on("unsubscribe", (item) => {
    if (!isObject(item)) return;
    socket.data.subscriptions = socket.data.subscriptions.filter((kept) => !sameSubscription(kept, item));
    console.log(`unsubscribed ${JSON.stringify(item)}`);
  });

  socket.on("disconnect", (reason) => console.log(`disconnect ${reason}`));
});

function broadcast(event, entry) {
  for (const socket of locations.sockets.values()) {
    if (socket.data.subscriptions.some((subscription) => matches(subscription, entry))) socket.emit(event, entry);
  }
}

const commands = {
  move([mac, x, y, mapID]) {
    const entry = assets.get(mac);
    if (!entry) return;
    const place = entry.calculations.default;
    place.location.x = Number(x);
    place.location.y = Number(y);
    if (mapID) place.location.map_id = mapID;
    place.timestamp = Date.now() / 1000;
    broadcast("asset_update", entry);
    console.log(`moved ${mac}`);
  },
  delete([mac]) {
    const entry = assets.get(mac);
    if (!entry) return;
    broadcast("asset_delete", entry);
    assets.delete(mac);
    console.log(`deleted ${mac}`);
  },
  restart() {
    io.disconnectSockets(true);
    for (const client of Object.values(io.engine.clients)) client.close();
    console.log("restarted");
  },
  kick() {
    locations.disconnectSockets(false);
    console.log("kicked");
  },
};

readline.createInterface({ input: process.stdin }).on("line", (line) => {
  const [name, ...args] = line.trim().split(/\s+/);
  if (commands[name]) commands[name](args);
});
process.stdin.on("end", () => process.exit(0));

httpServer.listen(port, "127.0.0.1", () => {
  console.log(`listening ${httpServer.address().port}`);
});
