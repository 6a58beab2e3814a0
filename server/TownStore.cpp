// TownStore: the towns' stream on JetStream.
#include "server/TownStore.h"

#include <nats/nats.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// Five seconds, used twice: as the default wait of the JetStream context that Open makes, and as
// the wait of each stored publish. A store thread can be held that long by one call.
constexpr int64_t kStoreTimeoutMs = 5000;
// Becomes the stream's message limit when Open creates it, so JetStream refuses a longer record,
// be it an edit or a snapshot.
constexpr int32_t kMaxRecordBytes = 8192;

// A JetStream code of 0 means the server gave no detail, and then the client library's own text
// stands alone.
std::string StatusText(natsStatus status, jsErrCode code) {
    std::string text = natsStatus_GetText(status);
    if (code != 0)
        text += " (JetStream error " + std::to_string(static_cast<int>(code)) + ")";
    return text;
}

} // namespace

// The town goes into the subject unescaped, so it must be a single subject token: no dots, spaces
// or wildcards. Town ab12 gives tolvara.town.ab12.snap, which the stream's tolvara.town.> takes
// in.
std::string SnapshotSubject(const std::string& town) {
    return "tolvara.town." + town + ".snap";
}

std::string EditSubject(const std::string& town) {
    return "tolvara.town." + town + ".edit";
}

// Lies outside tolvara.town.> on purpose: under that prefix the stream would store every presence
// message.
std::string PresenceSubject(const std::string& town) {
    return "tolvara.here." + town;
}

// What the subscription's NATS thread calls; the mutex lets Stop wait out a
// handler that is running and keep any later one from running. The handler
// takes the message and destroys it.
struct StoreSubscription::Closure {
    // Held for the whole run of a handler, not just while the flag is read. A handler therefore
    // must not stop its own subscription: Stop would wait for a lock its own thread holds.
    std::mutex mutex;
    bool stopped = false;
    std::function<void(natsMsg*)> handler;
};

// Ownership of the message ends here on both paths: a stopped subscription destroys it unread,
// otherwise the handler must.
static void OnStoreMessage(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
    auto* self = static_cast<StoreSubscription::Closure*>(closure);
    std::lock_guard<std::mutex> lock(self->mutex);
    if (self->stopped)
        natsMsg_Destroy(msg);
    else
        self->handler(msg);
}

// The closure lives until NATS has dispatched the subscription's last message.
static void OnSubscriptionDone(void* closure) {
    // Drops only the reference that KeepUntilDone made; the closure itself goes when the
    // subscription object has let go of its own too.
    delete static_cast<std::shared_ptr<StoreSubscription::Closure>*>(closure);
}

StoreSubscription::~StoreSubscription() {
    Stop();
}

// Sets the flag before unsubscribing, so a message already on its way to OnStoreMessage is
// destroyed there and not handled. The lock's block ends before closure_ is reset, since the mutex
// lives inside the closure. A second call finds both members null and does nothing, which lets the
// destructor call it again.
void StoreSubscription::Stop() {
    if (closure_) {
        std::lock_guard<std::mutex> lock(closure_->mutex);
        closure_->stopped = true;
    }
    if (subscription_ != nullptr) {
        natsSubscription_Unsubscribe(subscription_);
        natsSubscription_Destroy(subscription_);
        subscription_ = nullptr;
    }
    closure_.reset();
}

// Keeps the closure alive until NATS is done with the subscription.
static void KeepUntilDone(natsSubscription* subscription,
                          const std::shared_ptr<StoreSubscription::Closure>& owner) {
    // NATS holds only a raw pointer to the closure, so a counted reference is put on the heap for
    // OnSubscriptionDone to delete.
    auto* keep = new std::shared_ptr<StoreSubscription::Closure>(owner);
    if (natsSubscription_SetOnCompleteCB(subscription, OnSubscriptionDone, keep) != NATS_OK)
        delete keep; // the subscription ended already; Stop keeps the closure until it returns
}

std::unique_ptr<TownStore> TownStore::Open(const std::string& url, int replicas,
                                           std::string& error) {
    std::unique_ptr<TownStore> store(new TownStore);
    natsOptions* options = nullptr;
    natsStatus status = natsOptions_Create(&options);
    // A cluster's servers, comma-separated; the client moves to another
    // when the one it is on goes away.
    std::vector<std::string> urls;
    // Splits at commas and skips empty pieces. For "a,,b" it takes "a" at 0, finds nothing at 2,
    // takes "b" at 3, and ends with at = 5, past the size of 4. A missing last comma counts as one
    // at the end of the text.
    for (size_t at = 0; at <= url.size();) {
        const size_t comma = std::min(url.find(',', at), url.size());
        if (comma > at)
            urls.push_back(url.substr(at, comma - at));
        at = comma + 1;
    }
    // These pointers lead into the strings of urls, so urls must not change until the servers have
    // been set.
    std::vector<const char*> servers;
    for (const std::string& one : urls)
        servers.push_back(one.c_str());
    // A url of nothing but commas, or an empty one, fails here; each later step is skipped because
    // it runs only on NATS_OK.
    if (servers.empty())
        status = NATS_INVALID_ARG;
    if (status == NATS_OK)
        status = natsOptions_SetServers(options, servers.data(), static_cast<int>(servers.size()));
    if (status == NATS_OK)
        status = natsOptions_SetName(options, "tolvara-server");
    if (status == NATS_OK)
        status = natsOptions_SetMaxReconnect(options, -1); // for ever
    if (status == NATS_OK)
        status = natsOptions_SetReconnectWait(options, 250);
    if (status == NATS_OK)
        status = natsConnection_Connect(&store->connection_, options);
    // Released before the status is looked at, so that failure and success both free them.
    natsOptions_Destroy(options);
    if (status != NATS_OK) {
        error = "cannot reach NATS at " + url + ": " + natsStatus_GetText(status);
        return nullptr;
    }
    jsOptions jsOpts;
    jsOptions_Init(&jsOpts);
    jsOpts.Wait = kStoreTimeoutMs;
    status = natsConnection_JetStream(&store->jetStream_, store->connection_, &jsOpts);
    if (status != NATS_OK) {
        error = std::string("no JetStream: ") + natsStatus_GetText(status);
        return nullptr;
    }
    jsStreamInfo* info = nullptr;
    jsErrCode code = static_cast<jsErrCode>(0);
    // An existing stream is used as it stands: replicas, the size limit and the resend window
    // below apply only when this call creates it. Any failure, not only a missing stream, leads on
    // to the attempt to create it.
    status = js_GetStreamInfo(&info, store->jetStream_, kTownStream, nullptr, &code);
    if (status == NATS_OK) {
        jsStreamInfo_Destroy(info);
        return store;
    }
    jsStreamConfig config;
    jsStreamConfig_Init(&config);
    const char* subjects[] = {"tolvara.town.>"};
    config.Name = kTownStream;
    config.Subjects = subjects;
    config.SubjectsLen = 1;
    config.Storage = js_FileStorage;
    config.Replicas = replicas;
    config.MaxMsgSize = kMaxRecordBytes;
    // An edit sent again within this window (its ack lost with a connection)
    // is known by its id and stored once.
    config.Duplicates = kResendWindowSeconds * 1000000000LL;
    code = static_cast<jsErrCode>(0);
    status = js_AddStream(&info, store->jetStream_, &config, nullptr, &code);
    if (status != NATS_OK) {
        // Another server may have made it meanwhile.
        jsErrCode again = static_cast<jsErrCode>(0);
        // Uses a code of its own, so the error text still tells why js_AddStream failed.
        if (js_GetStreamInfo(&info, store->jetStream_, kTownStream, nullptr, &again) != NATS_OK) {
            error = "cannot make the stream " + std::string(kTownStream) + ": " +
                    StatusText(status, code);
            return nullptr;
        }
    }
    jsStreamInfo_Destroy(info);
    return store;
}

// Also runs on a half-opened store when Open returns early, hence the check for a connection that
// was never made.
TownStore::~TownStore() {
    jsCtx_Destroy(jetStream_);
    if (connection_ != nullptr) {
        natsConnection_Close(connection_);
        natsConnection_Destroy(connection_);
    }
}

// Writes bytes and sequence only when it answers Found. The data is copied out by length, before
// the message that owns it is destroyed.
static StoreAnswer LastMessage(jsCtx* js, const std::string& subject, std::string& bytes,
                               uint64_t& sequence) {
    natsMsg* msg = nullptr;
    jsErrCode code = static_cast<jsErrCode>(0);
    const natsStatus status = js_GetLastMsg(&msg, js, kTownStream, subject.c_str(), nullptr, &code);
    // The absence of a message can show in the status or in the JetStream code; either must count,
    // or a new town would look like a failing store.
    if (status == NATS_NOT_FOUND || code == JSNoMessageFoundErr)
        return StoreAnswer::NotFound;
    if (status != NATS_OK)
        return StoreAnswer::Failed;
    bytes.assign(natsMsg_GetData(msg), static_cast<size_t>(natsMsg_GetDataLength(msg)));
    sequence = natsMsg_GetSequence(msg);
    natsMsg_Destroy(msg);
    return StoreAnswer::Found;
}

StoreAnswer TownStore::LoadSnapshot(const std::string& town, TownSnapshot& snapshot) {
    std::string bytes;
    uint64_t sequence = 0;
    const StoreAnswer answer = LastMessage(jetStream_, SnapshotSubject(town), bytes, sequence);
    if (answer != StoreAnswer::Found)
        return answer;
    const std::optional<TownSnapshot> read = ParseSnapshot(bytes);
    // An unreadable snapshot is Failed, not NotFound, so the caller can tell it from a town that
    // has none. The caller's snapshot stays untouched.
    if (!read)
        return StoreAnswer::Failed;
    snapshot = *read;
    return StoreAnswer::Found;
}

StoreAnswer TownStore::LastEditSequence(const std::string& town, uint64_t& sequence) {
    std::string bytes;
    sequence = 0;
    const StoreAnswer answer = LastMessage(jetStream_, EditSubject(town), bytes, sequence);
    // No edit yet is a good answer with sequence 0, which cannot be mistaken for an edit because
    // stream sequences start at 1.
    return answer == StoreAnswer::NotFound ? StoreAnswer::Found : answer;
}

// A message with an id is stored once within the stream's window; sent
// again, its first one's sequence comes back.
static bool Publish(jsCtx* js, const std::string& subject, const std::string& bytes,
                    const std::string& messageId, uint64_t& sequence) {
    jsPubAck* ack = nullptr;
    jsErrCode code = static_cast<jsErrCode>(0);
    jsPubOptions options;
    jsPubOptions_Init(&options);
    options.MaxWait = kStoreTimeoutMs;
    // JetStream refuses the message if another stream would take it.
    options.ExpectStream = kTownStream;
    if (!messageId.empty())
        options.MsgId = messageId.c_str();
    // False does not prove that nothing was stored, as the answer may have been lost or late.
    // Sending again under the same id is what keeps the edit single.
    if (js_Publish(&ack, js, subject.c_str(), bytes.data(), static_cast<int>(bytes.size()),
                   &options, &code) != NATS_OK)
        return false;
    sequence = ack->Sequence;
    jsPubAck_Destroy(ack);
    return true;
}

bool TownStore::PublishEdit(const std::string& town, const CellEdit& edit,
                            const std::string& editName, uint64_t& sequence) {
    // Ids are compared across the whole stream, so the town is put in front: edit c1.5 becomes
    // a.c1.5 in town a and b.c1.5 in town b. An empty name stays empty; with the prefix, all
    // unnamed edits of a town would share one id and count as repeats.
    return Publish(jetStream_, EditSubject(town), EncodeEditRecord(edit),
                   editName.empty() ? editName : town + "." + editName, sequence);
}

bool TownStore::PublishSnapshot(const std::string& town, const TownSnapshot& snapshot) {
    uint64_t sequence = 0;
    return Publish(jetStream_, SnapshotSubject(town), EncodeSnapshot(snapshot), "", sequence);
}

std::unique_ptr<EditSubscription> TownStore::SubscribeEdits(const std::string& town,
                                                            uint64_t start,
                                                            EditHandler handler) {
    std::unique_ptr<EditSubscription> result(new EditSubscription);
    result->closure_ = std::make_shared<StoreSubscription::Closure>();
    result->closure_->handler = [handler = std::move(handler)](natsMsg* msg) {
        jsMsgMetaData* meta = nullptr;
        if (natsMsg_GetMetaData(&meta, msg) == NATS_OK) {
            const std::string bytes(natsMsg_GetData(msg),
                                    static_cast<size_t>(natsMsg_GetDataLength(msg)));
            // The sequence is the whole stream's, shared by all towns and their snapshots, so one
            // town's edits may come as 5, 9, 12: rising, but with gaps.
            handler(meta->Sequence.Stream, ParseEditRecord(bytes));
            jsMsgMetaData_Destroy(meta);
        }
        natsMsg_Destroy(msg);
    };
    jsSubOptions options;
    jsSubOptions_Init(&options);
    options.Stream = kTownStream;
    // An ordered consumer is set up anew by the client when it misses a message, which keeps the
    // edits in order without acknowledgements.
    options.Ordered = true;
    options.Config.DeliverPolicy = js_DeliverByStartSequence;
    options.Config.OptStartSeq = start < 1 ? 1 : start;
    jsErrCode code = static_cast<jsErrCode>(0);
    // Delivery may begin before this call returns, so the closure and its handler must be complete
    // by now.
    if (js_Subscribe(&result->subscription_, jetStream_, EditSubject(town).c_str(), OnStoreMessage,
                     result->closure_.get(), nullptr, &options, &code) != NATS_OK)
        return nullptr;
    KeepUntilDone(result->subscription_, result->closure_);
    return result;
}

// True means only that the client took the bytes, not that any server received them.
bool TownStore::PublishPresence(const std::string& town, const std::string& bytes) {
    return natsConnection_Publish(connection_, PresenceSubject(town).c_str(), bytes.data(),
                                  static_cast<int>(bytes.size())) == NATS_OK;
}

std::unique_ptr<PresenceSubscription> TownStore::SubscribePresence(const std::string& town,
                                                                   PresenceHandler handler) {
    std::unique_ptr<PresenceSubscription> result(new PresenceSubscription);
    result->closure_ = std::make_shared<StoreSubscription::Closure>();
    result->closure_->handler = [handler = std::move(handler)](natsMsg* msg) {
        std::string bytes(natsMsg_GetData(msg), static_cast<size_t>(natsMsg_GetDataLength(msg)));
        natsMsg_Destroy(msg);
        handler(std::move(bytes));
    };
    // A plain subscription: it gets what is sent from now on, with no replay. The connection
    // leaves NATS's echo on, so a server also hears its own presence messages.
    if (natsConnection_Subscribe(&result->subscription_, connection_,
                                 PresenceSubject(town).c_str(), OnStoreMessage,
                                 result->closure_.get()) != NATS_OK)
        return nullptr;
    KeepUntilDone(result->subscription_, result->closure_);
    return result;
}
