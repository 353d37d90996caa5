// Desktop notifications through the process.
import { request } from "./bridge";

export async function isPermissionGranted(): Promise<boolean> {
  return (await request("notification.permission")) === "granted";
}

export interface NotificationOptions {
  title: string;
  body?: string;
  icon?: string;
}

export async function sendNotification({ title, body = "", icon = "" }: NotificationOptions): Promise<void> {
  await request("notification.show", { title, body, icon });
}
