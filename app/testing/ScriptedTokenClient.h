#pragma once

#include "signin/TokenClient.h"

#include <deque>
#include <string>
#include <vector>

// A token endpoint for tests: answers each post with the next scripted
// reply and keeps what was posted.
class ScriptedTokenClient : public TokenClient {
 public:
  struct Reply {
    int result;  // 0, or the OAuthTokenSource code of a failed post
    int status;
    std::string body;
  };
  struct Post {
    std::string url;
    std::string form;
  };

  int post(const std::string& url, const std::string& form, int& status,
           std::string& body) override {
    posts.push_back({url, form});
    if (replies.empty()) return 21;
    Reply reply = replies.front();
    replies.pop_front();
    status = reply.status;
    body = reply.body;
    return reply.result;
  }

  std::deque<Reply> replies;
  std::vector<Post> posts;
};
