// The reference peer of the round-trip benchmark: the SDK's own server with one trivial tool.
const sdk = new URL('../tests/sdk/node_modules/@modelcontextprotocol/sdk/dist/esm/', import.meta.url);
const { McpServer } = await import(new URL('server/mcp.js', sdk));
const { StdioServerTransport } = await import(new URL('server/stdio.js', sdk));

const server = new McpServer({ name: 'reference', version: '1.0.0' });
server.tool('repo.status', async () => ({ content: [{ type: 'text', text: '{}' }], isError: true }));
await server.connect(new StdioServerTransport());
