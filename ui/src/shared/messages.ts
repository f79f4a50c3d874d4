// Message formatting for code outside components (stores, services). Components use the message
// provider, which is handed the same catalogue.

export interface MessageDescriptor {
  id: string;
  defaultMessage?: string;
}

export type MessageValues = Record<string, unknown>;
export type MessageCatalogue = Record<string, string>;

let currentCatalogue: MessageCatalogue = {};

export function setMessageCatalogue(messages: MessageCatalogue): void {
  currentCatalogue = messages;
}

export function formatMessage(descriptor: MessageDescriptor, values?: MessageValues): string {
  const found = currentCatalogue[descriptor.id];
  const text = typeof found === 'string' ? found : typeof descriptor.defaultMessage === 'string' ? descriptor.defaultMessage : descriptor.id;
  return text.replace(/\{(\w+)\}/g, (whole, name: string) => {
    const value = values?.[name];
    return value === undefined || value === null ? whole : String(value);
  });
}
