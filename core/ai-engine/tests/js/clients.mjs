// Sends one chat request with each provider's official client to the loopback provider the test
// runs, with the same model, prompt and settings the engine sends. The test compares what its
// fake recorded from both. Usage: node clients.mjs <provider origin> <key>
import OpenAI from 'openai';
import Anthropic from '@anthropic-ai/sdk';
import { GoogleGenerativeAI } from '@google/generative-ai';

const [origin, key] = process.argv.slice(2);

const openai = new OpenAI({ apiKey: key, baseURL: `${origin}/v1`, maxRetries: 0 });
await openai.chat.completions.create({
  model: 'm1',
  messages: [
    { role: 'system', content: 'SYS' },
    { role: 'user', content: 'USER' },
  ],
  temperature: 0.7,
  max_tokens: 42,
});

const anthropic = new Anthropic({ apiKey: key, baseURL: origin, maxRetries: 0 });
await anthropic.messages.create({
  model: 'm1',
  system: 'SYS',
  messages: [{ role: 'user', content: 'USER' }],
  temperature: 0.7,
  max_tokens: 42,
});

const google = new GoogleGenerativeAI(key).getGenerativeModel(
  { model: 'm1', generationConfig: { temperature: 0.7, maxOutputTokens: 42 } },
  { baseUrl: origin },
);
await google.generateContent({ contents: [{ role: 'user', parts: [{ text: 'SYS\n\nUSER' }] }] });
console.log('official clients: three requests sent');
