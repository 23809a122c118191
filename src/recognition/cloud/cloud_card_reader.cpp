/*
 * Reads one card: the picture is first shaped for the service, then a loop fetches a token from
 * the shared cache, waits for the shared pacer's turn, sends the picture and parses the reply.
 * Each step's failure becomes a CardReading that names its step. A refused token is forgotten and
 * fetched once more. Error 18 pushes the shared pacer back and waits within a total budget, and
 * passing faults wait with growing pauses. The retry counters belong to one read only.
 */
#include "recognition/cloud/cloud_card_reader.h"

#include <algorithm>
#include <new>
#include <random>
#include <utility>

#include "recognition/cloud/card_exchange.h"
#include "recognition/cloud/card_reply.h"
#include "recognition/cloud/request_picture.h"

namespace idr {

namespace {

// base × 2^attempt, at most 8 × base, spread by a random half either way so that threads that
// met the same fault do not all come back at once.
std::chrono::milliseconds backOff(std::chrono::milliseconds base, int attempt) {
  // Each thread has its own generator, so threads never share its state.
  thread_local std::minstd_rand random{std::random_device{}()};
  // The shift stops at 3, giving at most 8 × base. With base 500 ms, attempt 0 draws from 250–750
  // ms, and attempt 5 grows to 4000 ms and draws from 2000–6000 ms.
  const long long grown = base.count() << std::min(attempt, 3);
  std::uniform_int_distribution<long long> spread(grown / 2, grown + grown / 2);
  return std::chrono::milliseconds(spread(random));
}

// The token step's code, message and problem are carried over, so the caller sees why no card
// request was sent.
CardReading failedAtToken(const AccessToken& token) {
  CardReading reading;
  reading.failure = token.failure;
  reading.failedStep = ServiceStep::token;
  reading.serviceMessage = token.message;
  reading.serviceCode = token.code;
  reading.problem = token.problem;
  return reading;
}

// No body was parsed here, so there is no service code or message, only the transport's failure
// and problem.
CardReading failedExchange(const ServiceReply& reply) {
  CardReading reading;
  reading.failure = reply.failure;
  reading.failedStep = ServiceStep::card;
  reading.problem = reply.problem;
  return reading;
}

}  // namespace

CloudCardReader::CloudCardReader(ServiceEndpoint service, KeyPair keys,
                                 std::shared_ptr<TokenCache> tokens, int requestsPerSecond,
                                 RetryPolicy retries)
    : service_(std::move(service)),
      keys_(std::move(keys)),
      tokens_(tokens ? std::move(tokens) : std::make_shared<TokenCache>()),
      pacer_(requestsPerSecond),
      retries_(retries) {
}

CardReading CloudCardReader::read(const Bytes& picture, const StopFlag& stop) {
  try {
    // Refused here, before any request: a picture the service would refuse costs no token.
    const RequestPicture request = requestPicture(picture);
    if (!request.verdict.ok()) {
      CardReading reading;
      reading.failure = ReadFailure::badPicture;
      reading.problem = ReadProblem::of(ReadProblemKind::picture);
      reading.problem.picture = request.verdict.problem;
      return reading;
    }
    return readWithRetries(request.bytes, stop);
  } catch (const std::bad_alloc&) {
    CardReading reading;
    reading.failure = ReadFailure::badReply;
    reading.failedStep = ServiceStep::card;
    reading.problem = ReadProblem::of(ReadProblemKind::outOfMemory);
    return reading;
  }
}

CardReading CloudCardReader::readWithRetries(const Bytes& picture, const StopFlag& stop) {
  // Allows one forget-and-refetch per read, so a service that keeps answering 110 cannot loop
  // forever.
  bool tokenRenewed = false;
  int rateLimited = 0;
  // The error-18 pauses taken so far, checked against rateLimitTotalWait.
  std::chrono::milliseconds rateLimitWait{0};
  int transient = 0;
  const auto tryAgainAfter = [&](std::chrono::milliseconds pause) {
    return sleepUnlessStopped(pause, stop);
  };
  for (;;) {
    CardReading reading;
    const AccessToken token = tokens_->token(service_, keys_, stop);
    if (token.failure != ReadFailure::none) {
      reading = failedAtToken(token);
      // Only a transient token failure is tried again, within the count. If the pause is cut short
      // by `stop`, the failure falls through to the return.
      if (token.transient && transient < retries_.transientRetries &&
          tryAgainAfter(backOff(retries_.transientPause, transient))) {
        ++transient;
        continue;
      }
    } else if (!pacer_.waitTurn(stop)) {
      reading.failure = ReadFailure::cancelled;
    } else {
      const CardExchange exchange = exchangeCardPicture(service_, token.token, picture, stop);
      const bool exchanged = exchange.reply.failure == ReadFailure::none;
      reading = exchanged ? readCardReply(exchange.text) : failedExchange(exchange.reply);
      // The renewal does not count in `retries`.
      if (reading.failure == ReadFailure::tokenInvalid && !tokenRenewed) {
        tokens_->forget(service_, keys_, token.token);
        tokenRenewed = true;
        continue;
      }
      if (reading.failure == ReadFailure::rateLimit && rateLimited < retries_.rateLimitRetries &&
          rateLimitWait < retries_.rateLimitTotalWait) {
        // The pause is clipped to what is left of the budget: after 7000 ms of a 12000 ms total, a
        // back-off of 8000 ms becomes 5000 ms.
        const auto pause = std::min(backOff(retries_.rateLimitPause, rateLimited),
                                    retries_.rateLimitTotalWait - rateLimitWait);
        // The hold is set before sleeping, so requests from other threads also wait out the limit.
        pacer_.holdBack(pause);
        rateLimitWait += pause;
        if (tryAgainAfter(pause)) {
          ++rateLimited;
          continue;
        }
      }
      // After a parsed reply, only a serviceError with a code from isTransientServiceCode counts
      // as passing. Without one, the transport's own transient flag decides.
      const bool passing = exchanged ? isTransientServiceCode(reading.serviceCode) &&
                                           reading.failure == ReadFailure::serviceError
                                     : exchange.reply.transient;
      if (passing && transient < retries_.transientRetries &&
          tryAgainAfter(backOff(retries_.transientPause, transient))) {
        ++transient;
        continue;
      }
    }
    // A failure that came during a stop is reported as cancelled rather than as its own cause.
    if (!reading.ok() && stop.requested()) reading.failure = ReadFailure::cancelled;
    // Token renewals are not counted here.
    reading.retries = rateLimited + transient;
    return reading;
  }
}

}  // namespace idr
